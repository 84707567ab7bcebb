// The system ledger accounts every organisation's books start with. Free of
// imports: the stub server's ledger uses the same table.

export type LedgerAccountType = "ASSET" | "LIABILITY" | "EQUITY" | "INCOME" | "EXPENSE";

export interface SystemLedgerAccount {
  code: string;
  name: string;
  type: LedgerAccountType;
}

export const SYSTEM_LEDGER_ACCOUNTS: readonly SystemLedgerAccount[] = [
  { code: "CASH", name: "Cash in hand", type: "ASSET" },
  { code: "BANK", name: "Bank", type: "ASSET" },
  { code: "AR", name: "Sundry debtors (udhaar)", type: "ASSET" },
  { code: "AP", name: "Sundry creditors", type: "LIABILITY" },
  { code: "INVENTORY", name: "Inventory", type: "ASSET" },
  { code: "FIXED_ASSETS", name: "Fixed assets", type: "ASSET" },
  { code: "ACCUM_DEPRECIATION", name: "Accumulated depreciation", type: "ASSET" },
  { code: "DEPRECIATION", name: "Depreciation expense", type: "EXPENSE" },
  { code: "LOANS_PAYABLE", name: "Loans payable", type: "LIABILITY" },
  { code: "INTEREST_EXPENSE", name: "Interest expense", type: "EXPENSE" },
  { code: "SALES", name: "Sales", type: "INCOME" },
  { code: "PURCHASE", name: "Purchases", type: "EXPENSE" },
  { code: "COGS", name: "Cost of goods sold", type: "EXPENSE" },
  { code: "EXPENSE", name: "Operating expenses", type: "EXPENSE" },
  { code: "DISCOUNT", name: "Discount allowed", type: "EXPENSE" },
  { code: "ROUND_OFF", name: "Round off", type: "EXPENSE" },
  { code: "CAPITAL", name: "Capital", type: "EQUITY" },
  { code: "GST_OUT_CGST", name: "GST output CGST", type: "LIABILITY" },
  { code: "GST_OUT_SGST", name: "GST output SGST", type: "LIABILITY" },
  { code: "GST_OUT_IGST", name: "GST output IGST", type: "LIABILITY" },
  { code: "GST_IN_CGST", name: "GST input CGST", type: "ASSET" },
  { code: "GST_IN_SGST", name: "GST input SGST", type: "ASSET" },
  { code: "GST_IN_IGST", name: "GST input IGST", type: "ASSET" },
  { code: "TDS_PAYABLE", name: "TDS payable", type: "LIABILITY" },
  { code: "TCS_PAYABLE", name: "TCS payable", type: "LIABILITY" },
  { code: "TDS_RECEIVABLE", name: "TDS receivable", type: "ASSET" },
];
