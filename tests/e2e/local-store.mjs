// Reads of the page's local store (IndexedDB) from a test, run in the page.

/** Every row of `store` for `orgId`, as `shell.run(LOCAL_ROWS, store, orgId)`. */
export const LOCAL_ROWS = `
  const [store, orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve([]);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve([]); return; }
      const request = db.transaction(store).objectStore(store).index("orgId").getAll(orgId);
      request.onsuccess = () => { db.close(); resolve(request.result.map((row) => row.data)); };
      request.onerror = () => { db.close(); resolve([]); };
    };
  });`;

/** How many rows of `store` belong to `orgId`, counted by its index (-1 without the store), as `shell.run(COUNT_LOCAL_ROWS, store, orgId)`. */
export const COUNT_LOCAL_ROWS = `
  const [store, orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(-1);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve(-1); return; }
      const request = db.transaction(store).objectStore(store).index("orgId").count(orgId);
      request.onsuccess = () => { db.close(); resolve(request.result); };
      request.onerror = () => { db.close(); resolve(-1); };
    };
  });`;
