// Reads of the page's local store (IndexedDB) from a test, run in the page.

/**
 * Page-side: the index and the query that find an organisation's rows of a
 * store: its "orgId" index, or for the stores that have none (the items,
 * the sales) the "ordered" or "newest" one, whose keys begin with the
 * organisation.
 */
export const BY_ORG = `
  const byOrg = (objectStore, orgId) =>
    objectStore.indexNames.contains("orgId")
      ? [objectStore.index("orgId"), orgId]
      : [objectStore.index(objectStore.indexNames.contains("ordered") ? "ordered" : "newest"), IDBKeyRange.bound([orgId], [orgId, []], true, true)];`;

/** Every row of `store` for `orgId`, as `shell.run(LOCAL_ROWS, store, orgId)`. */
export const LOCAL_ROWS = `${BY_ORG}
  const [store, orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve([]);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve([]); return; }
      const [index, query] = byOrg(db.transaction(store).objectStore(store), orgId);
      const request = index.getAll(query);
      request.onsuccess = () => { db.close(); resolve(request.result.map((row) => row.data)); };
      request.onerror = () => { db.close(); resolve([]); };
    };
  });`;

/** How many rows of `store` belong to `orgId`, counted by its index (-1 without the store), as `shell.run(COUNT_LOCAL_ROWS, store, orgId)`. */
export const COUNT_LOCAL_ROWS = `${BY_ORG}
  const [store, orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(-1);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve(-1); return; }
      const [index, query] = byOrg(db.transaction(store).objectStore(store), orgId);
      const request = index.count(query);
      request.onsuccess = () => { db.close(); resolve(request.result); };
      request.onerror = () => { db.close(); resolve(-1); };
    };
  });`;
