// A library chunk loaded on first use and shared by every later use; a load
// that fails is forgotten, so the next use tries again (a chunk may load after
// a reconnect).
export function loadedOnce<Module>(load: () => Promise<Module>): () => Promise<Module> {
  let loading: Promise<Module> | null = null;
  return () => {
    loading ??= load().catch((error: unknown) => {
      loading = null;
      throw error;
    });
    return loading;
  };
}
