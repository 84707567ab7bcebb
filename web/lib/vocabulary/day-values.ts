// Days as the date fields keep them ("yyyy-MM-dd", the day itself with no
// time zone) and as they show them ("dd MMM yyyy").
import { format, isValid, parse } from "date-fns";

export const DAY_VALUE_FORMAT = "yyyy-MM-dd";
export const DAY_DISPLAY_FORMAT = "dd MMM yyyy";

export const DATE_PICKER_TEXTS = {
  pickDate: "Pick a date",
  pickDateRange: "Pick a date range",
} as const;

const DAY_VALUE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

/** The local-midnight date of a "yyyy-MM-dd" value; null for anything else, impossible days included. */
export function parseDayValue(value: string | null | undefined): Date | null {
  const text = (value ?? "").trim();
  if (!DAY_VALUE_PATTERN.test(text)) return null;
  const date = parse(text, DAY_VALUE_FORMAT, new Date(2000, 0, 1));
  return isValid(date) && format(date, DAY_VALUE_FORMAT) === text ? date : null;
}

export function toDayValue(date: Date): string {
  return format(date, DAY_VALUE_FORMAT);
}

export function formatDayForDisplay(date: Date): string {
  return format(date, DAY_DISPLAY_FORMAT);
}

export interface DayRangeValue {
  from?: string | null;
  to?: string | null;
}

/** "dd MMM yyyy – dd MMM yyyy", the start alone while the end is open, else null. */
export function formatDayRangeLabel(range: DayRangeValue | null | undefined): string | null {
  const from = parseDayValue(range?.from);
  if (!from) return null;
  const to = parseDayValue(range?.to);
  return to ? `${formatDayForDisplay(from)} – ${formatDayForDisplay(to)}` : formatDayForDisplay(from);
}
