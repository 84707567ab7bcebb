"use client";
// The accounts area's reconciliation, asset, loan, integration and audit
// sections, by section value.
import type { BooksSectionView } from "./gst-sections";
import { DepreciationSection, FixedAssetsSection, LoansSection } from "./recon-assets";
import { AuditSection } from "./recon-audit";
import { BankSection } from "./recon-bank";
import { IntegrationSection } from "./recon-integration";
import { InputTaxSection, PurchaseMatchSection } from "./recon-purchase-input";

export const RECON_SECTIONS: Readonly<Record<string, BooksSectionView>> = {
  bank: (props) => <BankSection {...props} />,
  "purchase-reconciliation": (props) => <PurchaseMatchSection {...props} />,
  "input-reconciliation": (props) => <InputTaxSection {...props} />,
  "fixed-assets": (props) => <FixedAssetsSection {...props} />,
  depreciation: (props) => <DepreciationSection {...props} />,
  loans: (props) => <LoansSection {...props} />,
  integration: (props) => <IntegrationSection {...props} />,
  audit: (props) => <AuditSection {...props} />,
};
