// The points where a sync run hands over to the session and the books status:
// a run waits while the signed-in session is unconfirmed, and refreshes the
// organisation's cached books status when it ends.
export { needsSessionVerification, reverifySessionIfNeeded } from "../session/session-handoffs";
export { fetchBooksStatus } from "./books-status";
