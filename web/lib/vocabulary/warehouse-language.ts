// The language of the warehouse floor screens: English or Hinglish, kept per
// device. Hinglish is the default, so anything but an exact "en" reads as it.

export type WarehouseLanguage = "en" | "hinglish";

export const WAREHOUSE_LANGUAGE_KEY = "orvane.warehouse.language";
export const WAREHOUSE_LANGUAGE_EVENT = "warehouse-language";

export function readWarehouseLanguage(stored: string | null | undefined): WarehouseLanguage {
  return stored === "en" ? "en" : "hinglish";
}

export function getWarehouseLanguage(): WarehouseLanguage {
  try {
    return readWarehouseLanguage(typeof localStorage === "undefined" ? null : localStorage.getItem(WAREHOUSE_LANGUAGE_KEY));
  } catch {
    return "hinglish";
  }
}

export function setWarehouseLanguage(language: WarehouseLanguage): void {
  try {
    localStorage.setItem(WAREHOUSE_LANGUAGE_KEY, language);
  } catch {
    /* storage refused: the choice lasts for this page */
  }
  if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(WAREHOUSE_LANGUAGE_EVENT, { detail: language }));
}

/** Switches to the other language and returns it. */
export function toggleWarehouseLanguage(): WarehouseLanguage {
  const next: WarehouseLanguage = getWarehouseLanguage() === "en" ? "hinglish" : "en";
  setWarehouseLanguage(next);
  return next;
}
