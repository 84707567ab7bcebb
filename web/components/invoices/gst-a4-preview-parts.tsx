// The GST A4 form's renderer and its frame on screen, in a chunk of their own:
// a shop printing receipts never runs them, and a bill screen of an A4 shop
// fetches them when its first A4 preview is drawn (gst-a4-preview-loader).
export { GstA4PreviewFrame } from "./gst-a4-preview-frame";
export { renderGstA4InvoiceHtml } from "@/lib/invoices/gst-a4-invoice";
