// The label encoders and sheets as the print runtime's label jobs use them.
import {
  encodeTsplLabel,
  encodeTsplLabelBatch,
  encodeZplLabel,
  encodeZplLabelBatch,
} from "./label-encoders";
import { setLabelDpi } from "./label-dots";
import { expandLabelCopies } from "./label-document";
import { shopLabelBatchSheetHtml, shopLabelSheetHtml, wholesaleLabelSheetHtml } from "./label-sheets";
import { printHtmlInHiddenFrame } from "./print-browser";
import type { LabelJobServices } from "./print-job";

export const labelJobServices: LabelJobServices = {
  setLabelDpi,
  encodeLabel: (language, document, options) =>
    language === "ZPL" ? encodeZplLabel(document, options) : encodeTsplLabel(document, options),
  encodeLabelBatch: (language, documents, options) =>
    language === "ZPL" ? encodeZplLabelBatch(documents, options) : encodeTsplLabelBatch(documents, options),
  expandLabelCopies,
  labelSheetHtml: shopLabelSheetHtml,
  labelBatchSheetHtml: shopLabelBatchSheetHtml,
  wholesaleLabelSheetHtml,
  printHtml: (html) => printHtmlInHiddenFrame(html),
};
