// The trial balance as the rows of a file, the same whether the app writes
// its CSV or the server writes its PDF and spreadsheet exports: the ledger
// view one row per ledger, the group view depth first. Import-free, shared
// with the stub server.

export const TRIAL_BALANCE_FILE_HEADERS = {
  ledgers: ["Code", "Account", "Type", "Debit", "Credit"],
  groups: ["Group / Ledger", "Debit (paise)", "Credit (paise)"],
} as const;

/** The columns of each view that hold amounts, written as they are. */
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

export function trialBalanceLedgerRows(rows: readonly TrialBalanceLedgerLine[]): string[][] {
  return rows.map((row) => [row.code, row.name, row.type, row.debitPaise, row.creditPaise]);
}

/** Depth first: each group (two spaces a level), its child groups, then its ledgers one level deeper. */
export function trialBalanceGroupRows(tree: readonly TrialBalanceGroup[]): string[][] {
  const rows: string[][] = [];
  const visit = (node: TrialBalanceGroup, depth: number) => {
    rows.push([`${"  ".repeat(depth)}${node.name}`, node.debitPaise, node.creditPaise]);
    for (const child of node.children) visit(child, depth + 1);
    const ledgerIndent = "  ".repeat(depth + 1);
    for (const ledger of node.ledgers) rows.push([`${ledgerIndent}${ledger.name}`, ledger.debitPaise, ledger.creditPaise]);
  };
  for (const node of tree) visit(node, 0);
  return rows;
}
