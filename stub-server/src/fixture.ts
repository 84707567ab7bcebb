// The data the stub server starts from, and after every reset: one wholesale
// organisation, "Test Traders", with two branches and three people (an owner,
// a cashier tied to one branch, and a partner who signs in with an
// authenticator code), a few items, customers and staff; and a second
// organisation with its own owner, so membership checks have someone to refuse.
import type { z } from "zod";

import type { ExchangeSaleAnswer } from "../../web/lib/contract/local-routes-contract.js";
import type { orgRoleSchema } from "../../web/lib/contract/server-contract.js";
import { seededMomentToday } from "./day-clock.js";

export type OrgRole = z.infer<typeof orgRoleSchema>;

export interface StubUser {
  id: string;
  email: string;
  name: string;
  phone: string | null;
  password: string;
  /** Base32 authenticator secret; null for accounts without the code step. */
  totpSecret: string | null;
  isPlatformAdmin: boolean;
}

export interface StubOrganization {
  id: string;
  name: string;
  businessType: string;
  shopSector: string | null;
  enableStaff: boolean;
  enabledModules: Record<string, boolean>;
  settings: Record<string, unknown>;
  timezone: string;
  /** When a manager marked the set-up checklist done; null while it is open. */
  onboardingCompleteAt?: string | null;
  /** Days a new job is given; 30 when never set. */
  defaultCompletionDays?: number;
  /** ISO time of the scheduled permanent deletion, when one is scheduled. */
  scheduledDeletionAt?: string | null;
}

export interface StubBranch {
  id: string;
  organizationId: string;
  code: string;
  name: string;
  isDefault: boolean;
  /** The staff profile that heads the branch; a head may set the branch's next retail bill number. */
  headStaffId?: string | null;
}

export interface StubMembership {
  userId: string;
  organizationId: string;
  role: OrgRole;
  linkedStaffId: string | null;
  /** Branches the member may work in; null for every branch. */
  branchIds: string[] | null;
  /** For accountants: reports may cover every branch. */
  canViewAllBranches?: boolean;
}

export interface StubStaff {
  id: string;
  organizationId: string;
  name: string;
  /** The role title shown for the person. */
  role: string;
  phone: string | null;
  status: "ACTIVE" | "LEFT";
  branchId: string | null;
  access: Record<string, unknown> | null;
  /** The designation key; null for profiles made before designations. */
  roleKey: string | null;
  email: string | null;
  cashierCode: string | null;
  packerCode: string | null;
  wagePaise: number | null;
  wagePeriod: "DAILY" | "MONTHLY";
  paymentFrequency: "DAILY" | "WEEKLY" | "FORTNIGHTLY" | "MONTHLY";
  overtimeRatePaise: number | null;
  commissionType: "NONE" | "PERCENT" | "FIXED_PER_SALE" | "FIXED_PER_ITEM" | "FIXED_MONTHLY";
  commissionPercent: number | null;
  commissionAmountPaise: number | null;
  /** "YYYY-MM-DD". */
  joinedAt: string | null;
  notes: string | null;
  /** A data URL of the person's photo. */
  imageUrl: string | null;
  /** The code on the person's ID badge that the attendance scanner reads. */
  attendanceBarcode: string | null;
}

/** The profile fields of a staff record that start empty: no pay, no commission, no badge. */
export function blankStaffProfile(): Omit<StubStaff, "id" | "organizationId" | "name" | "role" | "phone" | "status" | "branchId" | "access"> {
  return {
    roleKey: null,
    email: null,
    cashierCode: null,
    packerCode: null,
    wagePaise: null,
    wagePeriod: "MONTHLY",
    paymentFrequency: "MONTHLY",
    overtimeRatePaise: null,
    commissionType: "NONE",
    commissionPercent: null,
    commissionAmountPaise: null,
    joinedAt: null,
    notes: null,
    imageUrl: null,
    attendanceBarcode: null,
  };
}

/**
 * An inventory item of a branch: one variant of a product. The product's name,
 * brand and category keys are copied onto each of its items, as the server's
 * inventory rows carry them; items seeded without a product stand for
 * themselves (the readers fall back to the item's own id and name).
 */
export interface StubItem {
  id: string;
  organizationId: string;
  branchId: string;
  name: string;
  sku: string;
  barcode: string;
  unit: string;
  sellPaise: number;
  costPaise: number;
  quantity: number;
  productId?: string;
  productName?: string;
  brand?: string | null;
  categoryKey?: string | null;
  subCategoryKey?: string | null;
  itemKind?: string;
  variantLabel?: string | null;
  size?: string | null;
  color?: string | null;
  reorderLevel?: number;
  attributes?: Record<string, string>;
}

/** A catalogue product; its variants are the items that name it by productId. */
export interface StubProduct {
  id: string;
  organizationId: string;
  name: string;
  itemKind: string;
  brand: string | null;
  categoryKey: string | null;
  subCategoryKey: string | null;
  description: string | null;
  supplierName: string | null;
  batchNo: string | null;
  hsnSac: string | null;
  unit: string;
  hasVariants: boolean;
  variantAxis: string | null;
  defaultSellPaise: number | null;
  defaultCostPaise: number | null;
  defaultReorderLevel: number;
  discountKind: string | null;
  discountValue: number | null;
  defaultGstRatePercent: number | null;
  attributes: Record<string, string>;
  createdAt: string;
}

export interface StubCustomer {
  id: string;
  organizationId: string;
  name: string;
  phone: string | null;
  gstin: string | null;
  createdAt: string;
  /** The delivery address of the customer's newest bill that had one. */
  lastBillingAddress?: string | null;
  /** Credit the customer still owes (udhaar). */
  udhaarPaise?: number;
}

/** A customer's standing with the shop's engagement programmes. */
export interface StubCustomerEngagement {
  customerId: string;
  organizationId: string;
  membership: {
    id?: string;
    type: "YEARLY" | "LIFETIME";
    membershipNumber: string;
    cardNumber: string | null;
    expiresAt: string | null;
  } | null;
  loyaltyPoints: number;
  /** Rupees one point is worth when redeemed. */
  pointValueRupees: number;
  walletBalancePaise: number;
  /** False while the wallet is switched off for this customer. */
  walletActive?: boolean;
  lifetimeEarned?: number;
  lifetimeRedeemed?: number;
}

/** One change to a customer's loyalty points. */
export interface StubLoyaltyEntry {
  id: string;
  organizationId: string;
  customerId: string;
  type: string;
  description: string | null;
  points: number;
  balanceAfter: number;
  createdAt: string;
}

/** A party order as the dashboard's summary reads it. */
export interface StubWholesaleOrder {
  id: string;
  organizationId: string;
  orderNumber: string;
  partyName: string;
  status: string;
  packedQtyPcs: number;
  loadedQtyPcs: number;
  requiredQtyPcs: number;
  createdAt: string;
  /** The slip's lines; the order's quantities are their sums. */
  lines?: Array<{
    id: string;
    inventoryItemId: string | null;
    productName: string;
    requiredQtyPcs: number;
    packedQtyPcs: number;
    loadedQtyPcs: number;
  }>;
}

/** A food-delivery platform's payout, recorded against the channel's sales. */
export interface StubPayout {
  id: string;
  organizationId: string;
  channel: string;
  periodStart: string;
  periodEnd: string;
  grossPaise: number;
  commissionPaise: number;
  netPayoutPaise: number;
  status: string;
  createdAt: string;
}

export interface StubChannelSettings {
  organizationId: string;
  swiggyCommissionPercent: number;
  zomatoCommissionPercent: number;
  packagingChargePaise: number;
}

export interface StubMembershipProgram {
  organizationId: string;
  enabled: boolean;
  yearlyName: string;
  lifetimeName: string;
  yearlyFeePaise: number | null;
  lifetimeFeePaise: number | null;
  yearlyDiscountBasisPoints: number;
  lifetimeDiscountBasisPoints: number;
  settings: { physicalCard: { enabled: boolean; required: boolean } };
}

export interface StubGiftCard {
  id: string;
  organizationId: string;
  customerId: string | null;
  code: string;
  balancePaise: number;
  status: "ACTIVE" | "REDEEMED" | "CANCELLED";
  expiresAt: string | null;
}

/** One line of a stored bill; `lineKey` names it for returns. */
export interface StubSaleLine {
  lineKey: string;
  name: string;
  qty: number;
  priceRupees: number;
  inventoryItemId: string | null;
  barcode: string | null;
  sku: string | null;
  unit: string | null;
}

/** A bill saved at a branch: what exchanges start from and duplicates copy. */
export interface StubSale {
  id: string;
  organizationId: string;
  branchId: string;
  invoiceKind: "TAX" | "RETAIL";
  billNumber: string;
  status: "COMPLETED" | "CANCELLED";
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  customerGstin: string | null;
  staffId: string | null;
  salesBoyName: string | null;
  paymentMethod: string;
  discountPercent: number;
  discountRupees: number;
  taxRatePercent: number;
  taxIncluded: boolean;
  gstA4Meta: Record<string, string> | null;
  totalRupees: number;
  createdAt: string;
  items: StubSaleLine[];
  /** The member who ran the bill at the till; a cashier's history shows only their own. */
  createdByUserId?: string | null;
  /** "PAID" unless the bill was left partly paid. */
  paymentStatus?: string;
  paidAmountPaise?: string | null;
  notes?: string | null;
  /** Set once an owner or partner corrected the sales staff. */
  staffCorrection?: { correctedAt: string } | null;
  /** The device's id of a bill posted or pushed by a client. */
  clientId?: string | null;
  /** The server's view of a posted bill beyond the fields above (pricing snapshot, payment details, ...). */
  posted?: Record<string, unknown>;
}

/** Quantities already taken back from a stored bill's line. */
export interface StubSaleReturn {
  organizationId: string;
  saleId: string;
  lineKey: string;
  qty: number;
}

/** One line of a return receipt: goods taken back, or (isExchangeIn) replacement goods handed out. */
export interface StubReturnReceiptLine {
  id: string;
  lineKey: string | null;
  inventoryItemId: string | null;
  productName: string;
  size: string | null;
  sku: string | null;
  barcode: string | null;
  originalQty: number;
  returnQty: number;
  unitPricePaise: number;
  lineRefundPaise: number;
  isExchangeIn: boolean;
}

/** A return or exchange made against a stored bill; amounts are paise as text. */
export interface StubReturnReceipt {
  id: string;
  organizationId: string;
  branchId: string;
  shopSaleId: string;
  returnNumber: string;
  type: "RETURN" | "EXCHANGE";
  reason: string;
  notes: string | null;
  refundMethod: string;
  returnValuePaise: string;
  exchangeValuePaise: string;
  additionalPaidPaise: string;
  refundAmountPaise: string;
  customerName: string | null;
  customerPhone: string | null;
  /** The new bill that carried an exchange's replacement goods. */
  linkedExchangeSaleId: string | null;
  /** That bill's number and the tax it charged the replacements, as the exchange invoice states them. */
  exchangeSale: ExchangeSaleAnswer | null;
  staffId: string | null;
  staffName: string | null;
  createdByUserId: string | null;
  createdAt: string;
  lines: StubReturnReceiptLine[];
}

/** A bill parked at a branch until it is resumed, cancelled or dropped after expiry. */
export interface StubHeldBill {
  id: string;
  organizationId: string;
  branchId: string;
  holdNumber: number;
  status: "HELD" | "RESUMED" | "CANCELLED";
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  salesBoyName: string;
  customerId: string | null;
  cartJson: unknown[];
  pricingJson: Record<string, unknown>;
  createdAt: string;
  expiresAt: string;
}

export interface FixtureData {
  users: StubUser[];
  organizations: StubOrganization[];
  branches: StubBranch[];
  memberships: StubMembership[];
  staff: StubStaff[];
  products: StubProduct[];
  items: StubItem[];
  customers: StubCustomer[];
  customerEngagement: StubCustomerEngagement[];
  membershipPrograms: StubMembershipProgram[];
  giftCards: StubGiftCard[];
  sales: StubSale[];
  saleReturns: StubSaleReturn[];
  returnReceipts: StubReturnReceipt[];
  heldBills: StubHeldBill[];
  loyaltyLedger: StubLoyaltyEntry[];
  wholesaleOrders: StubWholesaleOrder[];
  payouts: StubPayout[];
  channelSettings: StubChannelSettings[];
}

/** Password of every fixture account (test data of a test double). */
export const FIXTURE_PASSWORD = "stub-password-1";

/** Authenticator secret of the partner's account. */
export const FIXTURE_TOTP_SECRET = "JBSWY3DPEHPK3PXP";

export const FIXTURE_IDS = {
  testTraders: "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f",
  rivalWholesale: "7e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b",
  mainBranch: "b1c2d3e4-0001-4000-8000-000000000001",
  godownBranch: "b1c2d3e4-0002-4000-8000-000000000002",
  rivalBranch: "b1c2d3e4-0003-4000-8000-000000000003",
  owner: "a0000000-0000-4000-8000-000000000001",
  cashier: "a0000000-0000-4000-8000-000000000002",
  partner: "a0000000-0000-4000-8000-000000000003",
  rivalOwner: "a0000000-0000-4000-8000-000000000004",
  platformAdmin: "a0000000-0000-4000-8000-000000000005",
  cashierStaff: "f0000000-0000-4000-8000-000000000001",
  storedBill: "e0000000-0000-4000-8000-000000000041",
  recentTaxBill: "e0000000-0000-4000-8000-000000000042",
  cashierTaxBill: "e0000000-0000-4000-8000-000000000043",
  recentRetailBill: "e0000000-0000-4000-8000-000000000044",
  oldRetailBill: "e0000000-0000-4000-8000-000000000045",
  returnedBill: "e0000000-0000-4000-8000-000000000040",
  packerStaff: "f0000000-0000-4000-8000-000000000002",
  memberCustomer: "c0000000-0000-4000-8000-000000000003",
  brakePadProduct: "d1000000-0000-4000-8000-000000000001",
  /** The brake pad set's stock item at the main branch. */
  brakePadItem: "d0000000-0000-4000-8000-000000000001",
  engineOilProduct: "d1000000-0000-4000-8000-000000000002",
  sparkPlugProduct: "d1000000-0000-4000-8000-000000000003",
  rivalCustomer: "c0000000-0000-4000-8000-000000000004",
  warehouseSupervisor: "a0000000-0000-4000-8000-000000000006",
  orderClerk: "a0000000-0000-4000-8000-000000000007",
  viewer: "a0000000-0000-4000-8000-000000000008",
  supervisorStaff: "f0000000-0000-4000-8000-000000000003",
  clerkStaff: "f0000000-0000-4000-8000-000000000004",
  clutchPlateProduct: "d1000000-0000-4000-8000-000000000004",
  clutchPlateSmall: "d0000000-0000-4000-8000-000000000004",
  clutchPlateLarge: "d0000000-0000-4000-8000-000000000005",
} as const;

/** The registry's customer Gupta Auto Parts, to whom the fixture's newest tax bill belongs. */
const GUPTA_CUSTOMER_ID = "c0000000-0000-4000-8000-000000000002";

export const FIXTURE_EMAILS = {
  owner: "owner@testtraders.test",
  cashier: "cashier@testtraders.test",
  partner: "partner@testtraders.test",
  rivalOwner: "owner@rival.test",
  platformAdmin: "ops@vantrel.test",
  warehouseSupervisor: "supervisor@testtraders.test",
  orderClerk: "orders@testtraders.test",
  viewer: "viewer@testtraders.test",
} as const;

const WHOLESALE_MODULES: Record<string, boolean> = {
  staff: true,
  accounts: false,
  ca_pack: false,
  shop_sales: true,
  wholesale_inventory: true,
  wholesale_orders: true,
  wholesale_packaging: true,
  wholesale_reports: true,
  warehouse_ops: true,
};

/** Test Traders' own GSTIN (Maharashtra). */
export const TEST_TRADERS_GSTIN = "27AAPFU0939F1ZV";

const FIXTURE_CREATED_AT = "2025-01-06T04:30:00.000Z";

/** Both fixture organisations keep the shop's Indian day. */
export const FIXTURE_TIME_ZONE = "Asia/Kolkata";

/**
 * Recent bills are dated back from the moment the fixture is made, so that
 * edit windows, "today" and the 24-hour staff correction hold whenever the
 * tests run, just after the shop's midnight included.
 */
function hoursAgo(hours: number): string {
  return new Date(seededMomentToday(Date.now(), hours, FIXTURE_TIME_ZONE)).toISOString();
}

const OIL = {
  name: "Engine Oil 1L",
  inventoryItemId: "d0000000-0000-4000-8000-000000000002",
  barcode: "8901234500028",
  sku: "EO-1L",
  unit: "pc",
} as const;

const BRAKE_PADS = {
  name: "Brake Pad Set",
  inventoryItemId: FIXTURE_IDS.brakePadItem,
  barcode: "8901234500011",
  sku: "BPS-100",
  unit: "set",
} as const;

/** The invoice pages' bills: recent ones of each kind, one by the cashier, one retail bill past 45 days. */
function invoiceHistoryBills(): StubSale[] {
  const { testTraders, mainBranch } = FIXTURE_IDS;
  const common = {
    organizationId: testTraders,
    branchId: mainBranch,
    status: "COMPLETED" as const,
    customerGstin: null,
    discountPercent: 0,
    discountRupees: 0,
    taxRatePercent: 18,
    taxIncluded: true,
    gstA4Meta: null,
  };
  return [
    {
      ...common,
      id: FIXTURE_IDS.recentTaxBill,
      invoiceKind: "TAX",
      billNumber: "INV-0042",
      // Gupta Auto Parts' own bill, which its customer page counts.
      customerId: GUPTA_CUSTOMER_ID,
      customerName: "Gupta Auto Parts",
      customerPhone: "9876501234",
      staffId: FIXTURE_IDS.cashierStaff,
      salesBoyName: "Ravi Kumar",
      paymentMethod: "CASH",
      totalRupees: 2150,
      createdAt: hoursAgo(2),
      createdByUserId: FIXTURE_IDS.owner,
      items: [
        { ...BRAKE_PADS, lineKey: `inv:${BRAKE_PADS.inventoryItemId}:1250`, qty: 1, priceRupees: 1250 },
        { ...OIL, lineKey: `inv:${OIL.inventoryItemId}:450`, qty: 2, priceRupees: 450 },
      ],
    },
    {
      ...common,
      id: FIXTURE_IDS.cashierTaxBill,
      invoiceKind: "TAX",
      billNumber: "INV-0043",
      customerId: null,
      customerName: null,
      customerPhone: null,
      staffId: FIXTURE_IDS.cashierStaff,
      salesBoyName: "Ravi Kumar",
      paymentMethod: "UPI",
      totalRupees: 450,
      createdAt: hoursAgo(1),
      createdByUserId: FIXTURE_IDS.cashier,
      items: [{ ...OIL, lineKey: `inv:${OIL.inventoryItemId}:450`, qty: 1, priceRupees: 450 }],
    },
    {
      ...common,
      id: FIXTURE_IDS.recentRetailBill,
      invoiceKind: "RETAIL",
      billNumber: "R-0007",
      customerId: null,
      customerName: "Kiran Rao",
      customerPhone: "9123456780",
      staffId: null,
      salesBoyName: null,
      paymentMethod: "CASH",
      totalRupees: 900,
      createdAt: hoursAgo(3),
      createdByUserId: FIXTURE_IDS.owner,
      paymentStatus: "PARTIALLY_PAID",
      paidAmountPaise: "50000",
      items: [{ ...OIL, lineKey: `inv:${OIL.inventoryItemId}:450`, qty: 2, priceRupees: 450 }],
    },
    {
      ...common,
      id: FIXTURE_IDS.oldRetailBill,
      invoiceKind: "RETAIL",
      billNumber: "R-0001",
      customerId: null,
      customerName: null,
      customerPhone: null,
      staffId: null,
      salesBoyName: null,
      paymentMethod: "CASH",
      totalRupees: 1250,
      createdAt: hoursAgo(60 * 24),
      createdByUserId: FIXTURE_IDS.owner,
      items: [{ ...BRAKE_PADS, lineKey: `inv:${BRAKE_PADS.inventoryItemId}:1250`, qty: 1, priceRupees: 1250 }],
    },
  ];
}

function fixtureProduct(
  id: string,
  organizationId: string,
  name: string,
  unit: string,
  categoryKey: string,
  subCategoryKey: string,
): StubProduct {
  return {
    id,
    organizationId,
    name,
    itemKind: "PRODUCT",
    brand: null,
    categoryKey,
    subCategoryKey,
    description: null,
    supplierName: null,
    batchNo: null,
    hsnSac: null,
    unit,
    hasVariants: false,
    variantAxis: null,
    defaultSellPaise: null,
    defaultCostPaise: null,
    defaultReorderLevel: 0,
    discountKind: null,
    discountValue: null,
    defaultGstRatePercent: null,
    attributes: {},
    createdAt: FIXTURE_CREATED_AT,
  };
}

export function createFixture(): FixtureData {
  const { testTraders, rivalWholesale, mainBranch, godownBranch, rivalBranch } = FIXTURE_IDS;
  return {
    users: [
      {
        id: FIXTURE_IDS.owner,
        email: FIXTURE_EMAILS.owner,
        name: "Asha Mehta",
        phone: "9812345670",
        password: FIXTURE_PASSWORD,
        totpSecret: null,
        isPlatformAdmin: false,
      },
      {
        id: FIXTURE_IDS.cashier,
        email: FIXTURE_EMAILS.cashier,
        name: "Ravi Kumar",
        phone: "9812345671",
        password: FIXTURE_PASSWORD,
        totpSecret: null,
        isPlatformAdmin: false,
      },
      {
        id: FIXTURE_IDS.partner,
        email: FIXTURE_EMAILS.partner,
        name: "Neha Shah",
        phone: null,
        password: FIXTURE_PASSWORD,
        totpSecret: FIXTURE_TOTP_SECRET,
        isPlatformAdmin: false,
      },
      {
        id: FIXTURE_IDS.rivalOwner,
        email: FIXTURE_EMAILS.rivalOwner,
        name: "Imran Sheikh",
        phone: null,
        password: FIXTURE_PASSWORD,
        totpSecret: null,
        isPlatformAdmin: false,
      },
      {
        // The platform's own administrator; a viewer of one tenant so the app has an organisation to open.
        id: FIXTURE_IDS.platformAdmin,
        email: FIXTURE_EMAILS.platformAdmin,
        name: "Kiran Rao",
        phone: null,
        password: FIXTURE_PASSWORD,
        totpSecret: null,
        isPlatformAdmin: true,
      },
      ...[
        [FIXTURE_IDS.warehouseSupervisor, FIXTURE_EMAILS.warehouseSupervisor, "Mohan Das"],
        [FIXTURE_IDS.orderClerk, FIXTURE_EMAILS.orderClerk, "Pooja Iyer"],
        [FIXTURE_IDS.viewer, FIXTURE_EMAILS.viewer, "Vikram Joshi"],
      ].map(([id, email, name]) => ({
        id: id ?? "",
        email: email ?? "",
        name: name ?? "",
        phone: null,
        password: FIXTURE_PASSWORD,
        totpSecret: null,
        isPlatformAdmin: false,
      })),
    ],
    organizations: [
      {
        id: testTraders,
        name: "Test Traders",
        businessType: "WHOLESALE",
        shopSector: null,
        enableStaff: true,
        // Test Traders keeps books: the accounts module is on and the shop has a GSTIN.
        enabledModules: { ...WHOLESALE_MODULES, accounts: true },
        settings: { modules: { ...WHOLESALE_MODULES, accounts: true }, shop: { brandName: "Test Traders", taxInvoice: { gstin: TEST_TRADERS_GSTIN } } },
        timezone: FIXTURE_TIME_ZONE,
      },
      {
        id: rivalWholesale,
        name: "Rival Wholesale",
        businessType: "WHOLESALE",
        shopSector: null,
        enableStaff: false,
        enabledModules: { ...WHOLESALE_MODULES },
        settings: { modules: { ...WHOLESALE_MODULES } },
        timezone: FIXTURE_TIME_ZONE,
      },
    ],
    branches: [
      { id: mainBranch, organizationId: testTraders, code: "main", name: "Main Shop", isDefault: true, headStaffId: FIXTURE_IDS.cashierStaff },
      { id: godownBranch, organizationId: testTraders, code: "godown", name: "Godown", isDefault: false },
      { id: rivalBranch, organizationId: rivalWholesale, code: "main", name: "Rival Main", isDefault: true },
    ],
    memberships: [
      { userId: FIXTURE_IDS.owner, organizationId: testTraders, role: "OWNER", linkedStaffId: null, branchIds: null },
      {
        userId: FIXTURE_IDS.cashier,
        organizationId: testTraders,
        role: "CASHIER",
        linkedStaffId: FIXTURE_IDS.cashierStaff,
        branchIds: [mainBranch],
      },
      { userId: FIXTURE_IDS.partner, organizationId: testTraders, role: "PARTNER", linkedStaffId: null, branchIds: null },
      { userId: FIXTURE_IDS.rivalOwner, organizationId: rivalWholesale, role: "OWNER", linkedStaffId: null, branchIds: null },
      { userId: FIXTURE_IDS.platformAdmin, organizationId: rivalWholesale, role: "VIEWER", linkedStaffId: null, branchIds: null },
      // The godown's supervisor (bills slips) and an office clerk who may only write party orders.
      { userId: FIXTURE_IDS.warehouseSupervisor, organizationId: testTraders, role: "CASHIER", linkedStaffId: FIXTURE_IDS.supervisorStaff, branchIds: null },
      { userId: FIXTURE_IDS.orderClerk, organizationId: testTraders, role: "CASHIER", linkedStaffId: FIXTURE_IDS.clerkStaff, branchIds: null },
      { userId: FIXTURE_IDS.viewer, organizationId: testTraders, role: "VIEWER", linkedStaffId: null, branchIds: null },
    ],
    staff: [
      {
        id: FIXTURE_IDS.cashierStaff,
        organizationId: testTraders,
        name: "Ravi Kumar",
        role: "Cashier",
        phone: "9812345671",
        status: "ACTIVE",
        branchId: mainBranch,
        access: { canBill: true, canViewOwnAttendance: true, canMarkAttendance: true, warehouseRole: "NONE" },
        ...blankStaffProfile(),
        roleKey: "CASHIER",
        cashierCode: "C1",
        wagePaise: 1800000,
        commissionType: "PERCENT",
        commissionPercent: 2,
        joinedAt: "2025-04-01",
      },
      {
        id: FIXTURE_IDS.packerStaff,
        organizationId: testTraders,
        name: "Suresh Yadav",
        role: "Packer",
        phone: null,
        status: "ACTIVE",
        branchId: godownBranch,
        access: null,
        ...blankStaffProfile(),
        roleKey: "PACKER",
        packerCode: "P1",
        wagePaise: 60000,
        wagePeriod: "DAILY",
        paymentFrequency: "WEEKLY",
        joinedAt: "2025-06-15",
      },
      {
        id: FIXTURE_IDS.supervisorStaff,
        organizationId: testTraders,
        name: "Mohan Das",
        role: "Supervisor",
        phone: null,
        status: "ACTIVE",
        branchId: godownBranch,
        access: { canUseWarehouse: true, warehouseRole: "WAREHOUSE_SUPERVISOR" },
        ...blankStaffProfile(),
        roleKey: "MANAGER",
        joinedAt: "2025-05-01",
      },
      {
        id: FIXTURE_IDS.clerkStaff,
        organizationId: testTraders,
        name: "Pooja Iyer",
        role: "Order clerk",
        phone: null,
        status: "ACTIVE",
        branchId: mainBranch,
        access: { canPlacePartyOrders: true, warehouseRole: "NONE" },
        ...blankStaffProfile(),
        roleKey: "CUSTOM",
        joinedAt: "2025-07-01",
      },
    ],
    products: [
      fixtureProduct(FIXTURE_IDS.brakePadProduct, testTraders, "Brake Pad Set", "set", "spare-parts", "brake"),
      fixtureProduct(FIXTURE_IDS.engineOilProduct, testTraders, "Engine Oil 1L", "pc", "lubricants", "engine-oil"),
      fixtureProduct(FIXTURE_IDS.sparkPlugProduct, testTraders, "Spark Plug", "pc", "spare-parts", "engine"),
      { ...fixtureProduct(FIXTURE_IDS.clutchPlateProduct, testTraders, "Clutch Plate", "pc", "spare-parts", "clutch"), hasVariants: true, variantAxis: "size" },
    ],
    items: [
      {
        id: FIXTURE_IDS.brakePadItem,
        organizationId: testTraders,
        branchId: mainBranch,
        name: "Brake Pad Set",
        productId: FIXTURE_IDS.brakePadProduct,
        productName: "Brake Pad Set",
        brand: null,
        categoryKey: "spare-parts",
        subCategoryKey: "brake",
        sku: "BPS-100",
        barcode: "8901234500011",
        unit: "set",
        sellPaise: 125_000,
        costPaise: 98_000,
        quantity: 40,
      },
      {
        id: "d0000000-0000-4000-8000-000000000002",
        organizationId: testTraders,
        branchId: mainBranch,
        name: "Engine Oil 1L",
        productId: FIXTURE_IDS.engineOilProduct,
        productName: "Engine Oil 1L",
        brand: null,
        categoryKey: "lubricants",
        subCategoryKey: "engine-oil",
        sku: "EO-1L",
        barcode: "8901234500028",
        unit: "pc",
        sellPaise: 45_000,
        costPaise: 36_500,
        quantity: 120,
      },
      {
        id: "d0000000-0000-4000-8000-000000000003",
        organizationId: testTraders,
        branchId: godownBranch,
        name: "Spark Plug",
        productId: FIXTURE_IDS.sparkPlugProduct,
        productName: "Spark Plug",
        brand: null,
        categoryKey: "spare-parts",
        subCategoryKey: "engine",
        sku: "SP-4",
        barcode: "8901234500035",
        unit: "pc",
        sellPaise: 18_000,
        costPaise: 12_000,
        quantity: 300,
      },
      // A product with two variants, the small one short of a usual slip's quantity.
      ...(
        [
          [FIXTURE_IDS.clutchPlateSmall, "Small", "CP-S-200", "8901234500042", 60],
          [FIXTURE_IDS.clutchPlateLarge, "Large", "CP-L-300", "8901234500059", 500],
        ] as const
      ).map(([id, variantLabel, sku, barcode, quantity]) => ({
        id,
        organizationId: testTraders,
        branchId: godownBranch,
        name: `Clutch Plate ${variantLabel}`,
        productId: FIXTURE_IDS.clutchPlateProduct,
        productName: "Clutch Plate",
        brand: "Gripwell",
        categoryKey: "spare-parts",
        subCategoryKey: "clutch",
        variantLabel,
        sku,
        barcode,
        unit: "pc",
        sellPaise: 32_000,
        costPaise: 25_000,
        quantity,
      })),
    ],
    customers: [
      {
        id: "c0000000-0000-4000-8000-000000000001",
        organizationId: testTraders,
        name: "Sharma Motors",
        phone: "9876543210",
        gstin: "27AAPFU0939F1ZV",
        createdAt: FIXTURE_CREATED_AT,
      },
      {
        id: GUPTA_CUSTOMER_ID,
        organizationId: testTraders,
        name: "Gupta Auto Parts",
        phone: "9876501234",
        gstin: null,
        createdAt: FIXTURE_CREATED_AT,
      },
      {
        id: FIXTURE_IDS.memberCustomer,
        organizationId: testTraders,
        name: "Kiran Rao",
        phone: "9123456780",
        gstin: "29ABCDE1234F1Z5",
        createdAt: FIXTURE_CREATED_AT,
        lastBillingAddress: "12 MG Road, Bengaluru",
      },
      {
        id: FIXTURE_IDS.rivalCustomer,
        organizationId: rivalWholesale,
        name: "Rival Regular",
        phone: "9123456781",
        gstin: null,
        createdAt: FIXTURE_CREATED_AT,
      },
    ],
    customerEngagement: [
      {
        customerId: FIXTURE_IDS.memberCustomer,
        organizationId: testTraders,
        membership: {
          id: "5a000000-0000-4000-8000-000000000001",
          type: "YEARLY",
          membershipNumber: "1001",
          cardNumber: null,
          expiresAt: "2099-03-31T18:29:59.000Z",
        },
        loyaltyPoints: 120,
        pointValueRupees: 1,
        walletBalancePaise: 50_000,
        walletActive: true,
        lifetimeEarned: 150,
        lifetimeRedeemed: 30,
      },
    ],
    membershipPrograms: [
      {
        organizationId: testTraders,
        enabled: true,
        yearlyName: "Silver membership",
        lifetimeName: "Gold membership",
        yearlyFeePaise: 49_900,
        lifetimeFeePaise: 199_900,
        yearlyDiscountBasisPoints: 500,
        lifetimeDiscountBasisPoints: 1000,
        settings: { physicalCard: { enabled: true, required: false } },
      },
    ],
    giftCards: [
      {
        id: "90000000-0000-4000-8000-000000000001",
        organizationId: testTraders,
        customerId: FIXTURE_IDS.memberCustomer,
        code: "GIFT-2025/A1",
        balancePaise: 100_000,
        status: "ACTIVE",
        expiresAt: null,
      },
      {
        id: "90000000-0000-4000-8000-000000000002",
        organizationId: rivalWholesale,
        customerId: null,
        code: "RIVAL-GIFT",
        balancePaise: 50_000,
        status: "ACTIVE",
        expiresAt: null,
      },
    ],
    sales: [
      {
        id: FIXTURE_IDS.storedBill,
        organizationId: testTraders,
        branchId: mainBranch,
        invoiceKind: "TAX",
        billNumber: "INV-0041",
        status: "COMPLETED",
        customerId: "c0000000-0000-4000-8000-000000000001",
        customerName: "Sharma Motors",
        customerPhone: "9876543210",
        customerGstin: "27AAPFU0939F1ZV",
        staffId: FIXTURE_IDS.cashierStaff,
        salesBoyName: "Ravi Kumar",
        paymentMethod: "UPI",
        discountPercent: 0,
        discountRupees: 50,
        taxRatePercent: 18,
        taxIncluded: false,
        gstA4Meta: { transport: "Road", vehicleNo: "MH12AB1234" },
        totalRupees: 4493,
        createdAt: "2025-01-10T06:15:00.000Z",
        items: [
          {
            lineKey: "inv:d0000000-0000-4000-8000-000000000001:1250",
            name: "Brake Pad Set",
            qty: 2,
            priceRupees: 1250,
            inventoryItemId: "d0000000-0000-4000-8000-000000000001",
            barcode: "8901234500011",
            sku: "BPS-100",
            unit: "set",
          },
          {
            lineKey: "inv:d0000000-0000-4000-8000-000000000002:450",
            name: "Engine Oil 1L",
            qty: 3,
            priceRupees: 450,
            inventoryItemId: "d0000000-0000-4000-8000-000000000002",
            barcode: "8901234500028",
            sku: "EO-1L",
            unit: "pc",
          },
        ],
      },
      {
        id: FIXTURE_IDS.returnedBill,
        organizationId: testTraders,
        branchId: mainBranch,
        invoiceKind: "TAX",
        billNumber: "INV-0040",
        status: "COMPLETED",
        customerId: null,
        customerName: null,
        customerPhone: null,
        customerGstin: null,
        staffId: null,
        salesBoyName: null,
        paymentMethod: "CASH",
        discountPercent: 10,
        discountRupees: 0,
        taxRatePercent: 18,
        taxIncluded: false,
        gstA4Meta: null,
        totalRupees: 955.8,
        createdAt: "2025-01-09T11:40:00.000Z",
        items: [
          {
            lineKey: "inv:d0000000-0000-4000-8000-000000000002:450",
            name: "Engine Oil 1L",
            qty: 2,
            priceRupees: 450,
            inventoryItemId: "d0000000-0000-4000-8000-000000000002",
            barcode: "8901234500028",
            sku: "EO-1L",
            unit: "pc",
          },
        ],
      },
      ...invoiceHistoryBills(),
    ],
    saleReturns: [
      { organizationId: testTraders, saleId: FIXTURE_IDS.storedBill, lineKey: "inv:d0000000-0000-4000-8000-000000000002:450", qty: 1 },
      { organizationId: testTraders, saleId: FIXTURE_IDS.returnedBill, lineKey: "inv:d0000000-0000-4000-8000-000000000002:450", qty: 2 },
    ],
    returnReceipts: [],
    heldBills: [],
    loyaltyLedger: [
      {
        id: "1e000000-0000-4000-8000-000000000001",
        organizationId: testTraders,
        customerId: FIXTURE_IDS.memberCustomer,
        type: "EARN",
        description: "Invoice INV-0039",
        points: 150,
        balanceAfter: 150,
        createdAt: "2025-01-08T07:00:00.000Z",
      },
      {
        id: "1e000000-0000-4000-8000-000000000002",
        organizationId: testTraders,
        customerId: FIXTURE_IDS.memberCustomer,
        type: "REDEEM",
        description: null,
        points: -30,
        balanceAfter: 120,
        createdAt: "2025-01-09T08:00:00.000Z",
      },
    ],
    wholesaleOrders: [
      {
        id: "0d000000-0000-4000-8000-000000000001",
        organizationId: testTraders,
        orderNumber: "PO-101",
        partyName: "Sharma Motors",
        status: "OPEN",
        packedQtyPcs: 4,
        loadedQtyPcs: 0,
        requiredQtyPcs: 10,
        createdAt: "2025-01-11T05:00:00.000Z",
        lines: [
          { id: "0d100000-0000-4000-8000-000000000001", inventoryItemId: "d0000000-0000-4000-8000-000000000001", productName: "Brake Pad Set", requiredQtyPcs: 10, packedQtyPcs: 4, loadedQtyPcs: 0 },
        ],
      },
      {
        id: "0d000000-0000-4000-8000-000000000002",
        organizationId: testTraders,
        orderNumber: "PO-100",
        partyName: "Gupta Auto Parts",
        status: "LOADED",
        packedQtyPcs: 6,
        loadedQtyPcs: 6,
        requiredQtyPcs: 6,
        createdAt: "2025-01-10T05:00:00.000Z",
        lines: [
          { id: "0d100000-0000-4000-8000-000000000002", inventoryItemId: "d0000000-0000-4000-8000-000000000002", productName: "Engine Oil 1L", requiredQtyPcs: 6, packedQtyPcs: 6, loadedQtyPcs: 6 },
        ],
      },
      {
        id: "0d000000-0000-4000-8000-000000000003",
        organizationId: testTraders,
        orderNumber: "PO-099",
        partyName: "Sharma Motors",
        status: "COMPLETED",
        packedQtyPcs: 2,
        loadedQtyPcs: 2,
        requiredQtyPcs: 2,
        createdAt: "2025-01-09T05:00:00.000Z",
        lines: [
          { id: "0d100000-0000-4000-8000-000000000003", inventoryItemId: "d0000000-0000-4000-8000-000000000003", productName: "Spark Plug", requiredQtyPcs: 2, packedQtyPcs: 2, loadedQtyPcs: 2 },
        ],
      },
    ],
    payouts: [],
    channelSettings: [],
  };
}
