// A year of a wholesaler's trade added to Test Traders, for benchmarks and
// roads at size: products with variants, EAN-13 codes and GST rates;
// customers, most of them with a GSTIN; and bills over the last 365 days of
// the organisation's calendar, 1-8 lines each. Nothing here runs unless a
// test asks (the test surface's /scale call), and the same size and seed
// always give the same shop.
//
// The bills are stored where every list, report and ledger reads them, as
// bills posted to the server over the year, numbered in the server's own
// series (which carries on after them), each with the pricing the counter
// stores; those before today are in the books, as the shop-bill import
// posts them. An item's stock is what is left after its bills.
import { todayInTimeZone, zonedInstantMs } from "../../web/lib/vocabulary/zoned-dates.js";
import { roundToPaise } from "../../web/lib/money/money.js";
import type { FixtureData, StubCustomer, StubItem, StubProduct, StubSale, StubSaleLine } from "./fixture.js";
import { FIXTURE_IDS, FIXTURE_TIME_ZONE, TEST_TRADERS_GSTIN } from "./fixture.js";
import { paiseOf } from "./paise.js";
import { postStoredSale } from "./routes/books.js";
import { organizationCode, reserveServerBillNumbers } from "./routes/sales-store.js";

export const SCALE_SIZES = {
  S: { items: 500, customers: 200, bills: 1_000 },
  M: { items: 5_000, customers: 2_000, bills: 20_000 },
  L: { items: 20_000, customers: 10_000, bills: 100_000 },
} as const;

export type ScaleSize = keyof typeof SCALE_SIZES;

/** What a seeding added, and a few of its records that roads pick to scan, search and find. */
export interface ScaleSeedSummary {
  size: ScaleSize;
  seed: number;
  products: number;
  items: number;
  customers: number;
  customersWithGstin: number;
  bills: number;
  /** The seeded records written as JSON text: the shop's own data, against which a first pull's bytes are weighed. */
  ownDataBytes: number;
  /** Items of the main branch with stock left, each as a scan or a search would find it. */
  sampleItems: Array<{ id: string; name: string; productName: string; barcode: string; sellPaise: number; quantity: number }>;
  /** The newest and the oldest seeded bill's number, and the oldest tax invoice's (the tax invoices' history lists only those). */
  newestBillNumber: string;
  oldestBillNumber: string;
  oldestTaxBillNumber: string;
}

export const SCALE_SEED_TEXTS = {
  alreadySeeded: "The shop is already seeded at size; reset first",
} as const;

const DAY_MS = 86_400_000;
const DAYS = 365;
const OPEN_MINUTE = 9 * 60;
const SHOP_MINUTES = 12 * 60;
const GSTIN_SHARE = 0.6;
const TAX_BILL_SHARE = 0.7;
const CUSTOMER_BILL_SHARE = 0.6;
const SAMPLE_ITEMS = 20;
/** The default seed: any fixed number; tests may pass their own. */
export const DEFAULT_SCALE_SEED = 20_260_401;

/** Id prefixes of seeded records: uuid-shaped, never those of the fixture. */
const ID_PREFIX = { product: "5ca1e0a1", item: "5ca1e0b2", customer: "5ca1e0c3", bill: "5ca1e0d4" } as const;

function seededId(kind: keyof typeof ID_PREFIX, index: number): string {
  return `${ID_PREFIX[kind]}-0000-4000-8000-${index.toString(16).padStart(12, "0")}`;
}

/** mulberry32: a small, fast generator whose sequence depends on the seed alone. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

type Random = () => number;

const intBetween = (random: Random, low: number, high: number) => low + Math.floor(random() * (high - low + 1));
const pick = <T>(random: Random, values: readonly T[]): T => values[Math.floor(random() * values.length)] as T;

/** The 13-digit EAN code of 12 digits: weights 1 and 3 from the left, the check digit last. */
export function ean13Of(first12: string): string {
  let sum = 0;
  for (let index = 0; index < 12; index += 1) sum += Number(first12.charAt(index)) * (index % 2 === 0 ? 1 : 3);
  return `${first12}${(10 - (sum % 10)) % 10}`;
}

const GSTIN_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

/** A GSTIN from its first 14 characters, with its check character. */
export function gstinOf(first14: string): string {
  let sum = 0;
  for (let index = 0; index < 14; index += 1) {
    const product = GSTIN_ALPHABET.indexOf(first14.charAt(index)) * (index % 2 === 0 ? 1 : 2);
    sum += Math.floor(product / 36) + (product % 36);
  }
  return `${first14}${GSTIN_ALPHABET.charAt((36 - (sum % 36)) % 36)}`;
}

const LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
/** Mostly the shop's own state, so most bills are within the state. */
const STATE_CODES = ["27", "27", "27", "27", "29", "24", "07", "33", "09"] as const;

function panOf(random: Random): string {
  const letters = (count: number) => Array.from({ length: count }, () => pick(random, [...LETTERS])).join("");
  // The fourth letter says what kind of holder: firms and companies, mostly.
  return `${letters(3)}${pick(random, ["P", "F", "C"])}${letters(1)}${String(intBetween(random, 0, 9999)).padStart(4, "0")}${letters(1)}`;
}

const BRANDS = ["Gripwell", "Roadstar", "Veltrix", "Mahavir", "Suncrest", "Ironleaf", "Kavya", "Tejas", "Orbit", "Nandi"] as const;
const KINDS = [
  ["Brake Shoe", "set", "spare-parts", "brake"],
  ["Clutch Cable", "pc", "spare-parts", "clutch"],
  ["Air Filter", "pc", "spare-parts", "engine"],
  ["Oil Filter", "pc", "spare-parts", "engine"],
  ["Spark Plug", "pc", "spare-parts", "engine"],
  ["Chain Sprocket Kit", "set", "spare-parts", "transmission"],
  ["Head Lamp", "pc", "electricals", "lighting"],
  ["Indicator Bulb", "box", "electricals", "lighting"],
  ["Battery", "pc", "electricals", "battery"],
  ["Engine Oil", "ltr", "lubricants", "engine-oil"],
  ["Gear Oil", "ltr", "lubricants", "gear-oil"],
  ["Grease", "kg", "lubricants", "grease"],
  ["Tyre", "pc", "tyres", "tyre"],
  ["Tube", "pc", "tyres", "tube"],
  ["Mirror", "pair", "accessories", "body"],
  ["Seat Cover", "pc", "accessories", "body"],
] as const;
const VARIANT_AXES = [
  ["size", ["Small", "Medium", "Large", "XL"]],
  ["color", ["Black", "Red", "Blue", "Silver"]],
  ["size", ["90/90-17", "100/90-17", "110/80-17", "120/80-17"]],
] as const;
const GST_RATES = [0, 5, 12, 18, 18, 18, 28] as const;
const FIRST_NAMES = ["Amit", "Priya", "Rahul", "Sunita", "Vijay", "Meena", "Arjun", "Kavita", "Sanjay", "Deepa", "Rakesh", "Anita"] as const;
const LAST_NAMES = ["Patil", "Sharma", "Iyer", "Reddy", "Joshi", "Khan", "Nair", "Gupta", "Desai", "Singh", "Bose", "Rao"] as const;
const FIRM_WORDS = ["Motors", "Auto Parts", "Traders", "Garage", "Automobiles", "Service Centre"] as const;
const PAYMENT_METHODS = ["CASH", "CASH", "UPI", "UPI", "CARD", "CREDIT"] as const;

interface SeededItem {
  item: StubItem & { gstRatePercent: number };
  lineKey: string;
}

function seedCatalog(random: Random, count: number, createdAt: string): { products: StubProduct[]; items: SeededItem[] } {
  const { testTraders, mainBranch } = FIXTURE_IDS;
  const products: StubProduct[] = [];
  const items: SeededItem[] = [];
  while (items.length < count) {
    const productIndex = products.length + 1;
    const [kind, unit, categoryKey, subCategoryKey] = pick(random, KINDS);
    const brand = pick(random, BRANDS);
    const name = `${brand} ${kind} ${productIndex}`;
    const gstRatePercent = pick(random, GST_RATES);
    const sellRupees = intBetween(random, 4, 900) * 5;
    const withVariants = random() < 0.3 && count - items.length >= 2;
    const [axis, labels] = pick(random, VARIANT_AXES);
    const variantCount = withVariants ? Math.min(intBetween(random, 2, labels.length), count - items.length) : 1;
    const product: StubProduct = {
      id: seededId("product", productIndex),
      organizationId: testTraders,
      name,
      itemKind: "PRODUCT",
      brand,
      categoryKey,
      subCategoryKey,
      description: null,
      supplierName: null,
      batchNo: null,
      hsnSac: null,
      unit,
      hasVariants: withVariants,
      variantAxis: withVariants ? axis : null,
      defaultSellPaise: sellRupees * 100,
      defaultCostPaise: Math.round(sellRupees * 78),
      defaultReorderLevel: 5,
      discountKind: null,
      discountValue: null,
      defaultGstRatePercent: gstRatePercent,
      attributes: {},
      createdAt,
    };
    products.push(product);
    for (let variant = 0; variant < variantCount; variant += 1) {
      const itemIndex = items.length + 1;
      const label = withVariants ? (labels[variant] as string) : null;
      // A variant's price steps up with its size, as a bigger one costs more.
      const sellPaise = (sellRupees + variant * 10) * 100;
      const item: SeededItem["item"] = {
        id: seededId("item", itemIndex),
        organizationId: testTraders,
        branchId: mainBranch,
        name: label ? `${name} ${label}` : name,
        sku: `SK-${String(itemIndex).padStart(6, "0")}`,
        barcode: ean13Of(`8905${String(itemIndex).padStart(8, "0")}`),
        unit,
        sellPaise,
        costPaise: Math.round(sellPaise * 0.78),
        quantity: 0,
        productId: product.id,
        productName: name,
        brand,
        categoryKey,
        subCategoryKey,
        itemKind: "PRODUCT",
        variantLabel: label,
        reorderLevel: 5,
        gstRatePercent,
      };
      items.push({ item, lineKey: `inv:${item.id}:${sellPaise / 100}` });
    }
  }
  return { products, items };
}

function seedCustomers(random: Random, count: number, createdAt: string): StubCustomer[] {
  const customers: StubCustomer[] = [];
  for (let index = 1; index <= count; index += 1) {
    const person = `${pick(random, FIRST_NAMES)} ${pick(random, LAST_NAMES)}`;
    const firm = random() < 0.5;
    // Three customers in five, spread evenly over the list.
    const withGstin = index % 5 < 5 * GSTIN_SHARE;
    customers.push({
      id: seededId("customer", index),
      organizationId: FIXTURE_IDS.testTraders,
      name: firm ? `${person.split(" ")[1]} ${pick(random, FIRM_WORDS)} ${index}` : `${person} ${index}`,
      phone: `98${String(index).padStart(8, "0")}`,
      gstin: withGstin ? gstinOf(`${pick(random, STATE_CODES)}${panOf(random)}${intBetween(random, 1, 9)}Z`) : null,
      createdAt,
    });
  }
  return customers;
}

/** The start of each of the last 365 days in the organisation's zone, oldest first; the last is today. */
function dayStarts(now: number, timeZone: string): number[] {
  const starts: number[] = [];
  for (let back = DAYS - 1; back >= 0; back -= 1) starts.push(zonedInstantMs(todayInTimeZone(timeZone, new Date(now - back * DAY_MS)), 0, timeZone));
  return starts;
}

/** Bill times over the year, oldest first: shop hours on past days, the part of today that has passed. */
function billTimes(random: Random, count: number, now: number, timeZone: string): number[] {
  const starts = dayStarts(now, timeZone);
  const times: number[] = [];
  for (let index = 0; index < count; index += 1) {
    const start = starts[Math.floor(random() * starts.length)] as number;
    const at = start + (OPEN_MINUTE + random() * SHOP_MINUTES) * 60_000;
    times.push(Math.floor(at < now ? at : start + random() * (now - start)));
  }
  return times.sort((left, right) => left - right);
}

/** Tax in a line's price that includes it, in rupees, rounded as the counter's pricing rounds it. */
function includedGstRupees(lineRupees: number, rate: number): number {
  if (rate <= 0) return 0;
  return roundToPaise(lineRupees - roundToPaise(lineRupees / (1 + rate / 100)));
}

/** The shop's own state: the first two digits of its GSTIN. */
const SHOP_STATE = TEST_TRADERS_GSTIN.slice(0, 2);

interface PricedLine {
  qty: number;
  priceRupees: number;
  rate: number;
}

/**
 * A bill's pricing as the counter stores it with the bill (prices include
 * tax; one tax line per line, split within the state or as IGST across it;
 * the place of supply recorded): what the books post it from and the GST
 * returns read.
 */
export function seededPricing(lines: readonly PricedLine[], taxBill: boolean, buyerGstin: string | null): Record<string, unknown> {
  let subtotal = 0;
  for (const line of lines) subtotal = roundToPaise(subtotal + line.qty * line.priceRupees);
  if (!taxBill) {
    return { subtotalRupees: subtotal, afterCatalogDiscountRupees: subtotal, taxableRupees: subtotal, gstRupees: 0, cgstRupees: 0, sgstRupees: 0, igstRupees: 0, taxIncluded: false, taxRatePercent: 0, roundOffRupees: 0 };
  }
  const place = buyerGstin ? buyerGstin.slice(0, 2) : SHOP_STATE;
  const inter = place !== SHOP_STATE;
  const heads = { taxable: 0, gst: 0, cgst: 0, sgst: 0, igst: 0 };
  const taxLines = lines.map((line) => {
    const amount = roundToPaise(line.qty * line.priceRupees);
    const gst = includedGstRupees(amount, line.rate);
    const taxable = roundToPaise(amount - gst);
    const cgst = inter ? 0 : roundToPaise(gst / 2);
    const sgst = inter ? 0 : roundToPaise(gst - cgst);
    const igst = inter ? gst : 0;
    heads.taxable = roundToPaise(heads.taxable + taxable);
    heads.gst = roundToPaise(heads.gst + gst);
    heads.cgst = roundToPaise(heads.cgst + cgst);
    heads.sgst = roundToPaise(heads.sgst + sgst);
    heads.igst = roundToPaise(heads.igst + igst);
    return { hsnSac: "00", qty: line.qty, taxableRupees: taxable, taxRatePercent: line.rate, gstRupees: gst, cgstRupees: cgst, sgstRupees: sgst, igstRupees: igst };
  });
  return {
    subtotalRupees: subtotal,
    afterCatalogDiscountRupees: subtotal,
    taxableRupees: heads.taxable,
    gstRupees: heads.gst,
    cgstRupees: heads.cgst,
    sgstRupees: heads.sgst,
    igstRupees: heads.igst,
    taxIncluded: true,
    taxRatePercent: lines[0]?.rate ?? 0,
    roundOffRupees: 0,
    supplyType: inter ? "INTER" : "INTRA",
    sellerStateCode: SHOP_STATE,
    placeOfSupply: place,
    ...(buyerGstin ? { buyerGstin, buyerStateCode: place } : {}),
    taxLines,
  };
}

function seedBills(
  random: Random,
  count: number,
  catalog: SeededItem[],
  customers: StubCustomer[],
  times: number[],
  organizationName: string,
): StubSale[] {
  const { testTraders, mainBranch, owner } = FIXTURE_IDS;
  const prefix = `${organizationCode(organizationName)}-S-`;
  const bills: StubSale[] = [];
  for (let index = 0; index < count; index += 1) {
    const lineCount = intBetween(random, 1, 8);
    const chosen = new Set<SeededItem>();
    // Some items sell far more than others: a squared draw favours the first ones.
    while (chosen.size < lineCount) chosen.add(catalog[Math.floor(random() * random() * catalog.length)] as SeededItem);
    const lines: StubSaleLine[] = [];
    const priced: PricedLine[] = [];
    let totalRupees = 0;
    let firstRate = 0;
    const taxBill = random() < TAX_BILL_SHARE;
    for (const entry of chosen) {
      const qty = intBetween(random, 1, 6);
      const priceRupees = entry.item.sellPaise / 100;
      totalRupees += qty * priceRupees;
      priced.push({ qty, priceRupees, rate: entry.item.gstRatePercent });
      if (taxBill && firstRate === 0) firstRate = entry.item.gstRatePercent;
      lines.push({
        lineKey: entry.lineKey,
        name: entry.item.name,
        qty,
        priceRupees,
        inventoryItemId: entry.item.id,
        barcode: entry.item.barcode,
        sku: entry.item.sku,
        unit: entry.item.unit,
      });
    }
    const customer = random() < CUSTOMER_BILL_SHARE ? pick(random, customers) : null;
    const buyerGstin = taxBill ? (customer?.gstin ?? null) : null;
    const pricingJson = seededPricing(priced, taxBill, buyerGstin);
    const number = index + 1;
    bills.push({
      id: seededId("bill", number),
      organizationId: testTraders,
      branchId: mainBranch,
      invoiceKind: taxBill ? "TAX" : "RETAIL",
      billNumber: `${prefix}${String(number).padStart(6, "0")}`,
      status: "COMPLETED",
      customerId: customer?.id ?? null,
      customerName: customer?.name ?? null,
      customerPhone: customer?.phone ?? null,
      customerGstin: buyerGstin,
      staffId: null,
      salesBoyName: null,
      paymentMethod: pick(random, PAYMENT_METHODS),
      discountPercent: 0,
      discountRupees: 0,
      taxRatePercent: firstRate,
      taxIncluded: taxBill,
      gstA4Meta: null,
      totalRupees,
      createdAt: new Date(times[index] as number).toISOString(),
      items: lines,
      createdByUserId: owner,
      posted: { pricingJson, gstPaise: String(paiseOf(Number(pricingJson.gstRupees))) },
    });
  }
  return bills;
}

/** Whether the seeded records are already there (a second seeding would repeat their ids). */
export function isScaleSeeded(data: FixtureData): boolean {
  return data.products.some((product) => product.id === seededId("product", 1));
}

/**
 * Adds a year's trade of the given size to Test Traders, as of `now`. Refuses
 * a second seeding of the same records (a reset starts over).
 */
export function seedScaleShop(data: FixtureData, size: ScaleSize, now: number, seed: number = DEFAULT_SCALE_SEED): ScaleSeedSummary {
  const counts = SCALE_SIZES[size];
  if (isScaleSeeded(data)) throw new Error(SCALE_SEED_TEXTS.alreadySeeded);
  const organization = data.organizations.find((candidate) => candidate.id === FIXTURE_IDS.testTraders);
  const timeZone = organization?.timezone ?? FIXTURE_TIME_ZONE;
  const random = seededRandom(seed);
  // Records made a year and a day ago, before the first bill.
  const createdAt = new Date(now - (DAYS + 1) * DAY_MS).toISOString();
  const { products, items } = seedCatalog(random, counts.items, createdAt);
  const customers = seedCustomers(random, counts.customers, createdAt);
  const times = billTimes(random, counts.bills, now, timeZone);
  const bills = seedBills(random, counts.bills, items, customers, times, organization?.name ?? "");
  // What is left on the shelf after the year's bills; a few items have run low.
  for (const entry of items) entry.item.quantity = random() < 0.05 ? intBetween(random, 0, 4) : intBetween(random, 10, 400);

  data.products.push(...products);
  for (const entry of items) data.items.push(entry.item);
  data.customers.push(...customers);
  data.sales.push(...bills);
  reserveServerBillNumbers(data, FIXTURE_IDS.testTraders, bills.length);
  // The year was kept in the books as it went, up to yesterday: each bill
  // posted as the shop-bill import posts a pushed bill. Today's bills wait
  // to be added, as a day's bills do.
  const todayStart = zonedInstantMs(todayInTimeZone(timeZone, new Date(now)), 0, timeZone);
  for (const bill of bills) {
    if (Date.parse(bill.createdAt) >= todayStart) continue;
    const refused = postStoredSale(data, bill);
    if (refused !== null) throw new Error(refused);
  }

  const stocked = items.filter((entry) => entry.item.quantity >= 10);
  const step = Math.max(1, Math.floor(stocked.length / SAMPLE_ITEMS));
  return {
    size,
    seed,
    products: products.length,
    items: items.length,
    customers: customers.length,
    customersWithGstin: customers.filter((customer) => customer.gstin !== null).length,
    bills: bills.length,
    ownDataBytes: [products, items.map((entry) => entry.item), customers, bills].reduce((sum, records) => sum + Buffer.byteLength(JSON.stringify(records)), 0),
    sampleItems: stocked
      .filter((_, index) => index % step === 0)
      .slice(0, SAMPLE_ITEMS)
      .map(({ item }) => ({ id: item.id, name: item.name, productName: item.productName ?? item.name, barcode: item.barcode, sellPaise: item.sellPaise, quantity: item.quantity })),
    newestBillNumber: bills.at(-1)?.billNumber ?? "",
    oldestBillNumber: bills[0]?.billNumber ?? "",
    oldestTaxBillNumber: bills.find((bill) => bill.invoiceKind === "TAX")?.billNumber ?? "",
  };
}
