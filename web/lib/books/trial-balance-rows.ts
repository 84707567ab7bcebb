// The trial balance as the rows of a file, the same whether the app writes
// its CSV or the server writes its PDF and spreadsheet exports: the ledger
// view one row per ledger, the group view depth first. Amounts are written
// in rupees with two decimals (a person reads the file; the answers carry
// paise). Import-free, shared with the stub server.

export const TRIAL_BALANCE_FILE_HEADERS = {
  ledgers: ["Code", "Account", "Type", "Debit", "Credit"],
  groups: ["Group / Ledger", "Debit", "Credit"],
} as const;

/** The columns of each view that hold amounts (rupees, two decimals). */
export const TRIAL_BALANCE_AMOUNT_COLUMNS = {
  ledgers: [3, 4],
  groups: [1, 2],
} as const;

export interface TrialBalanceLedgerLine {
  code: string;
  name: string;
  type: string;
  debitPaise: string;
  creditPaise: string;
}

export interface TrialBalanceGroup {
  name: string;
  debitPaise: string;
  creditPaise: string;
  children: readonly TrialBalanceGroup[];
  ledgers: readonly { name: string; debitPaise: string; creditPaise: string }[];
}

/**
 * A paise text ("360600", "-5") as rupees with two decimals ("3606.00",
 * "-0.05"); a text that is no whole number of paise is written as it is.
 */
export function paiseTextAsRupees(paise: string): string {
  const match = /^(-?)(\d+)$/.exec(paise.trim());
  if (!match) return paise;
  const digits = (match[2] ?? "0").replace(/^0+(?=\d)/, "").padStart(3, "0");
  const sign = match[1] === "-" && /[1-9]/.test(digits) ? "-" : "";
  return `${sign}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

export function trialBalanceLedgerRows(rows: readonly TrialBalanceLedgerLine[]): string[][] {
  return rows.map((row) => [row.code, row.name, row.type, paiseTextAsRupees(row.debitPaise), paiseTextAsRupees(row.creditPaise)]);
}

/** Depth first: each group (two spaces a level), its child groups, then its ledgers one level deeper. */
export function trialBalanceGroupRows(tree: readonly TrialBalanceGroup[]): string[][] {
  const rows: string[][] = [];
  const visit = (node: TrialBalanceGroup, depth: number) => {
    rows.push([`${"  ".repeat(depth)}${node.name}`, paiseTextAsRupees(node.debitPaise), paiseTextAsRupees(node.creditPaise)]);
    for (const child of node.children) visit(child, depth + 1);
    const ledgerIndent = "  ".repeat(depth + 1);
    for (const ledger of node.ledgers) rows.push([`${ledgerIndent}${ledger.name}`, paiseTextAsRupees(ledger.debitPaise), paiseTextAsRupees(ledger.creditPaise)]);
  };
  for (const node of tree) visit(node, 0);
  return rows;
}
