// The imported book (manifest, the two PDFs, the answers) in the browser's
// database, under one key: a new import replaces the previous one.

const DB = "vellora-helper-books";
const STORE = "books";
const KEY = "current";

function open() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(new Error(req.error?.message || "Local book storage is unavailable."));
    req.onblocked = () => reject(new Error("Close other helper windows and retry."));
  });
}

async function transact(mode, work) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      let result;
      Promise.resolve(work(tx.objectStore(STORE))).then((r) => (result = r));
      tx.oncomplete = () => resolve(result);
      tx.onabort = () => reject(new Error("Local book storage was interrupted."));
      tx.onerror = () => {};
    });
  } finally {
    db.close();
  }
}

const request = (req) =>
  new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });

/** Stores {manifest, files: {interior, cover} (bytes or blobs), preparation, projectId?}. */
export function saveImportedBook(book) {
  const files = {};
  for (const kind of ["interior", "cover"]) {
    const f = book.files[kind];
    files[kind] = f instanceof Blob ? f : new Blob([f], { type: "application/pdf" });
  }
  return transact("readwrite", (store) => request(store.put({ ...book, files }, KEY)));
}

export function loadImportedBook() {
  return transact("readonly", (store) => request(store.get(KEY))).then((b) => b ?? null);
}

export function clearImportedBook() {
  return transact("readwrite", (store) => request(store.delete(KEY)));
}
