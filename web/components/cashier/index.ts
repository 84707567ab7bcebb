// Cashier mode as the application frame mounts it. Every component reads the
// session from `useAuthStore` itself; none needs more than these props:
//   <CashierGate>{page}</CashierGate>   innermost route gate around the page
//   <CashierModeToggle compact? className? />
//                                       owner's switch (sidebar footer, More sheet); shown only to
//                                       an owner or partner of a shop business; compact always
//                                       reads "Counter", otherwise "Counter" below sm
//   <CashierBanner />                   strip above the top bar while the mode is on (print:hidden)
//   <CashierExitPinDialog open onOpenChange onPassed />
//                                       the exit-PIN dialog (verify / create / reset); the toggle
//                                       and the banner bring their own through `useCashierExit`
// The counter navigation for the frame's nav builder is `cashierNavItems(access)` in
// @/lib/cashier-mode, or `useCashierMode().navItems` (already under the branch key).
export { CashierGate } from "./cashier-gate";
export { CashierModeToggle } from "./cashier-mode-toggle";
export { CashierBanner, CashierModeBanner } from "./cashier-banner";
export { CashierExitPinDialog, type CashierExitPinDialogProps } from "./cashier-exit-pin-dialog";
export { useCashierExit, useCashierMode, useCashierPreviewFlag } from "./use-cashier-mode";
