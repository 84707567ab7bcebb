// The dot density of the label printer about to print. Label geometry is
// given in millimetres and the printer languages speak dots, so every encoder
// converts through the one current density, set from the label profile just
// before a direct label job.

const DEFAULT_LABEL_DPI = 203;
const MIN_LABEL_DPI = 150;
const MAX_LABEL_DPI = 600;
const MM_PER_INCH = 25.4;

let currentDpi = DEFAULT_LABEL_DPI;

/** Rounded and clamped to 150..600; anything that is not a finite number means the common 203. */
export function setLabelDpi(dpi: unknown): number {
  currentDpi =
    typeof dpi === "number" && Number.isFinite(dpi)
      ? Math.min(MAX_LABEL_DPI, Math.max(MIN_LABEL_DPI, Math.round(dpi)))
      : DEFAULT_LABEL_DPI;
  return currentDpi;
}

export function labelDpi(): number {
  return currentDpi;
}

export function mmToDots(mm: number): number {
  return Math.round((mm * currentDpi) / MM_PER_INCH);
}
