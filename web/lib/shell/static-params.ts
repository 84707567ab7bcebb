/**
 * The built-in pages are a static export: each dynamic route segment is
 * generated exactly once, under this placeholder, and the page reads the real
 * id from the query at run time.
 */
export const STATIC_SEGMENT = "_";

export type StaticSegment = typeof STATIC_SEGMENT;

/** The one parameter set that `generateStaticParams` exports for `segmentName`. */
export function staticParams<SegmentName extends string>(
  segmentName: SegmentName,
): Array<Record<SegmentName, StaticSegment>> {
  const params = { [segmentName]: STATIC_SEGMENT } as Record<SegmentName, StaticSegment>;
  return [params];
}
