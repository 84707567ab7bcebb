"use client";

import { useCallback, useEffect, useState } from "react";

import {
  WAREHOUSE_LANGUAGE_EVENT,
  WAREHOUSE_LANGUAGE_KEY,
  getWarehouseLanguage,
  setWarehouseLanguage,
  type WarehouseLanguage,
} from "@/lib/vocabulary/warehouse-language";
import { warehouseText, type WarehouseTextKey, type WarehouseTextValues } from "@/lib/warehouse/warehouse-texts";

export interface WarehouseLanguageState {
  language: WarehouseLanguage;
  setLanguage: (language: WarehouseLanguage) => void;
  /** The floor text of the key in the current language, placeholders filled. */
  t: (key: WarehouseTextKey, values?: WarehouseTextValues) => string;
}

/**
 * The device's warehouse language. Starts at the default and reads the stored
 * value once mounted (the static page is the same for everyone), then follows
 * changes from this page and from other tabs.
 */
export function useWarehouseLanguage(): WarehouseLanguageState {
  const [language, setState] = useState<WarehouseLanguage>("hinglish");
  useEffect(() => {
    const sync = () => setState(getWarehouseLanguage());
    sync();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === WAREHOUSE_LANGUAGE_KEY) sync();
    };
    window.addEventListener(WAREHOUSE_LANGUAGE_EVENT, sync);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(WAREHOUSE_LANGUAGE_EVENT, sync);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
  const setLanguage = useCallback((next: WarehouseLanguage) => setWarehouseLanguage(next), []);
  const t = useCallback(
    (key: WarehouseTextKey, values?: WarehouseTextValues) => warehouseText(language, key, values),
    [language],
  );
  return { language, setLanguage, t };
}
