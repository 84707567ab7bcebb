// Schemas built the first time they are used instead of when their module
// loads. Every page loads the whole contract, since the API client and the
// local API read it, but a page parses a handful of its routes: building the
// few hundred schemas up front was a large part of each page's start. Keep
// this module free of browser and Node APIs and of path aliases: the stub
// server compiles it too.

/**
 * The schema that `build` makes, built on its first use (a parse, `.shape`,
 * `.extend`, a place inside another schema) and the same instance from then
 * on. The value stands in for the schema itself, with its type, so callers
 * and `z.infer` see no difference.
 */
export function lazySchema<Schema extends object>(build: () => Schema): Schema {
  let built: Schema | undefined;
  const schema = (): Schema => (built ??= build());
  // The stand-in owns nothing: every question goes to the built schema. Its
  // properties are reported as configurable, since the stand-in itself has
  // none (a proxy may not report a missing property as fixed).
  return new Proxy({} as Schema, {
    get: (_, key) => Reflect.get(schema(), key),
    set: (_, key, value) => Reflect.set(schema(), key, value),
    has: (_, key) => Reflect.has(schema(), key),
    ownKeys: () => Reflect.ownKeys(schema()),
    getOwnPropertyDescriptor: (_, key) => {
      const descriptor = Reflect.getOwnPropertyDescriptor(schema(), key);
      return descriptor && { ...descriptor, configurable: true };
    },
    defineProperty: (_, key, descriptor) => Reflect.defineProperty(schema(), key, descriptor),
    deleteProperty: (_, key) => Reflect.deleteProperty(schema(), key),
    getPrototypeOf: () => Reflect.getPrototypeOf(schema()),
  });
}
