// The books' date-and-time text, in India time whatever the machine's zone.
const TIME = new Intl.DateTimeFormat("en-IN", { dateStyle: "medium", timeStyle: "short", timeZone: "Asia/Kolkata" });

/** The moment as "14 Dec 2026, 10:47 am"; empty for a missing or unreadable one. */
export function booksTimeText(iso: string | null | undefined): string {
  return iso && Number.isFinite(Date.parse(iso)) ? TIME.format(new Date(iso)) : "";
}
