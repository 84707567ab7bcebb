// Where the test surface's routes live: a module of its own, so that a route
// module with test routes of its own need not import the surface, which
// prepares those modules' indexes after a seed.
export const TEST_SURFACE_PREFIX = "/__test";
