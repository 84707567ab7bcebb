"use client";

// The width an element is given, kept current as the page resizes (null until
// it has been measured), for previews that scale themselves to fit.
import { useEffect, useRef, useState, type RefObject } from "react";

export function useElementWidth<Element extends HTMLElement>(): [RefObject<Element | null>, number | null] {
  const elementRef = useRef<Element>(null);
  const [width, setWidth] = useState<number | null>(null);

  useEffect(() => {
    const element = elementRef.current;
    if (!element) return;
    const measure = () => setWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return [elementRef, width];
}
