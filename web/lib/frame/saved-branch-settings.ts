// Whether the open page runs on branch settings saved on this device because
// the server's could not be read. The shop pages know it; the frame says it,
// in its one strip above the page, while the server is away.
import { create } from "zustand";

export interface SavedBranchSettingsStore {
  inUse: boolean;
  setInUse(inUse: boolean): void;
}

export const useSavedBranchSettingsStore = create<SavedBranchSettingsStore>()((set) => ({
  inUse: false,
  setInUse: (inUse) => set((state) => (state.inUse === inUse ? state : { inUse })),
}));
