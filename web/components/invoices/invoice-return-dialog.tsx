"use client";
// A return or exchange against a saved bill, in three steps: what comes
// back, whether the customer takes other goods instead, and how the balance
// is settled. The bill itself never changes; a separate receipt is made.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useRef, useState } from "react";

import { ProductVariantPicker, type PickerProduct } from "@/components/billing/product-variant-picker";
import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { isModuleEnabled } from "@/lib/access/module-catalog";
import { inventoryModuleOn } from "@/lib/inventory/inventory-gate";
import { apiFetch } from "@/lib/api/api-client";
import type { ReturnableLinesAnswer } from "@/lib/contract/local-routes-contract";
import { billingStaffAnswerSchema, LOCAL_ROUTE_PATHS } from "@/lib/contract/local-routes-contract";
import { queryKeys } from "@/lib/api/query-keys";
import type { PickerVariant } from "@/lib/billing/picker-lists";
import {
  addReplacement,
  chosenReturnLines,
  clampReturnQty,
  DEFAULT_RETURN_REASON,
  DEFAULT_SETTLEMENT_METHOD,
  editReplacement,
  replacementValueRupees,
  RETURN_REASONS,
  RETURN_TEXTS as TEXTS,
  returnableSubtitle,
  returnRequestOf,
  returnValueRupees,
  SETTLEMENT_METHODS,
  settlementOf,
  type ReplacementLine,
  type ReturnableLine,
  type ReturnReason,
  type ReturnType,
  type SettlementMethod,
} from "@/lib/invoices/invoice-returns";
import { readReturnReceipt, type ReturnReceipt } from "@/lib/invoices/return-documents";
import { formatRupees, paiseToRupees } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";

import { errorText } from "./invoice-pages-common";

interface BillingStaff {
  id: string;
  name: string;
  roleTitle: string;
}

function readReturnable(answer: ReturnableLinesAnswer): ReturnableLine[] {
  return answer.lines.map((line: Record<string, unknown>) => ({
    lineKey: String(line.lineKey ?? ""),
    inventoryItemId: typeof line.inventoryItemId === "string" && line.inventoryItemId !== "" ? line.inventoryItemId : null,
    productName: String(line.productName ?? ""),
    variantSubtitle: typeof line.variantSubtitle === "string" ? line.variantSubtitle : null,
    barcode: typeof line.barcode === "string" ? line.barcode : null,
    sku: typeof line.sku === "string" ? line.sku : null,
    originalQty: Number(line.originalQty) || 0,
    returnedQty: Number(line.returnedQty) || 0,
    remainingQty: Number(line.remainingQty) || 0,
    unitPriceRupees: Number(line.unitPriceRupees) || 0,
    listUnitPriceRupees: Number(line.listUnitPriceRupees) || 0,
  }));
}

function readBillingStaff(answer: unknown): BillingStaff[] {
  const parsed = billingStaffAnswerSchema.safeParse(answer);
  return parsed.success ? parsed.data : [];
}

function variantPriceRupees(variant: PickerVariant): number {
  const paise = Number(variant.sellPaise);
  return Number.isFinite(paise) && paise > 0 ? paiseToRupees(paise) : 0;
}

function variantName(variant: PickerVariant, product: PickerProduct | null): string {
  const base = (variant.productName ?? product?.name ?? variant.name ?? "").trim();
  const detail = [variant.size, variant.color].filter((part) => typeof part === "string" && part.trim()).join(" / ");
  return detail ? `${base} (${detail})` : base || String(variant.name ?? "");
}

export interface InvoiceReturnDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  saleId: string;
  billLabel: string;
  organizationId: string;
  /** Prints the paper of the return just made (its credit note or exchange invoice). */
  onPrintReturn?: (receipt: ReturnReceipt) => void;
}

export function InvoiceReturnDialog({ open, onOpenChange, saleId, billLabel, organizationId, onPrintReturn }: InvoiceReturnDialogProps) {
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const [step, setStep] = useState(0);
  const [type, setType] = useState<ReturnType>("RETURN");
  const [quantities, setQuantities] = useState<Record<string, string>>({});
  const [replacements, setReplacements] = useState<ReplacementLine[]>([]);
  const [reason, setReason] = useState<ReturnReason>(DEFAULT_RETURN_REASON);
  const [method, setMethod] = useState<SettlementMethod>(DEFAULT_SETTLEMENT_METHOD);
  const [staffId, setStaffId] = useState("");
  const [notes, setNotes] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // The return just made: the dialog says its number and offers its paper.
  const [made, setMade] = useState<ReturnReceipt | null>(null);
  const [pickedProduct, setPickedProduct] = useState<PickerProduct | null>(null);
  // The variant last added for the picked product: a product's only variant is
  // added as soon as the product is picked, once.
  const [pickedVariantId, setPickedVariantId] = useState<string | null>(null);
  // The pick as it is now, before the next render: the picker's own choice of
  // a single variant and a hand's choice of it can come before that render.
  const pickedVariantNow = useRef<string | null>(null);
  const pickProduct = (product: PickerProduct | null) => {
    setPickedProduct(product);
    pickedVariantNow.current = null;
    setPickedVariantId(null);
  };

  const returnable = useQuery({
    queryKey: queryKeys.modules.shop.returns(organizationId, { returnable: saleId }),
    queryFn: async () => readReturnable(await apiFetch<ReturnableLinesAnswer>(`/api/v1/shop/returns/returnable/${encodeURIComponent(saleId)}`)),
    enabled: open && Boolean(saleId),
    staleTime: 0,
  });
  const staffOn = isModuleEnabled(enabledModules, "staff");
  const billingStaff = useQuery({
    queryKey: queryKeys.modules.shop.returns(organizationId, "billing-staff"),
    queryFn: async () => readBillingStaff(await apiFetch<unknown>(LOCAL_ROUTE_PATHS.billingStaff)),
    enabled: open && staffOn,
  });
  const inventoryOn = inventoryModuleOn(enabledModules, orgSettings);

  const lines = returnable.data ?? [];
  const numeric = Object.fromEntries(
    lines.map((line) => [line.lineKey, clampReturnQty(quantities[line.lineKey] ?? "", line.remainingQty)]),
  );
  const chosen = chosenReturnLines(lines, numeric);
  const returnRupees = returnValueRupees(lines, numeric);
  const replacementRupees = type === "EXCHANGE" ? replacementValueRupees(replacements) : 0;
  const settlement = settlementOf(returnRupees, replacementRupees);
  const nothingLeft = lines.length > 0 && lines.every((line) => line.remainingQty <= 0);
  const staffOptions = billingStaff.data ?? [];

  const reset = () => {
    setStep(0);
    setType("RETURN");
    setQuantities({});
    setReplacements([]);
    setReason(DEFAULT_RETURN_REASON);
    setMethod(DEFAULT_SETTLEMENT_METHOD);
    setStaffId("");
    setNotes("");
    setProblem(null);
    setMade(null);
    pickProduct(null);
  };
  const change = (next: boolean) => {
    if (!next) reset();
    onOpenChange(next);
  };

  const next = () => {
    setProblem(null);
    if (step === 0 && chosen.length === 0) return setProblem(TEXTS.needQty);
    if (step === 1 && type === "EXCHANGE" && replacements.length === 0) return setProblem(TEXTS.needReplacement);
    setStep(step + 1);
  };

  const submit = async () => {
    const staff = staffOptions.find((member) => member.id === staffId) ?? null;
    const request = returnRequestOf({ saleId, type, reason, method, notes, quantities: numeric, replacements, staff }, lines);
    if (!request.ok) return setProblem(request.message);
    setSaving(true);
    try {
      const created = await apiFetch<unknown>("/api/v1/shop/returns", { method: "POST", body: JSON.stringify(request.body) });
      for (const key of [
        queryKeys.modules.shop.returns(organizationId).slice(0, 4),
        queryKeys.modules.shop.invoices(organizationId).slice(0, 4),
        queryKeys.modules.shop.inventory(organizationId).slice(0, 4),
        queryKeys.modules.shop.pickerProducts(organizationId).slice(0, 4),
        queryKeys.modules.shop.dashboard(organizationId).slice(0, 4),
      ]) {
        void queryClient.invalidateQueries({ queryKey: key });
      }
      const receipt = readReturnReceipt(created);
      toast({ title: TEXTS.created(type), ...(receipt ? { description: TEXTS.createdNumber(receipt.returnNumber) } : {}), variant: "success" });
      // The dialog stays on the receipt's number and offers its paper.
      if (receipt) setMade(receipt);
      else change(false);
    } catch (error) {
      toast({ title: TEXTS.failed, description: errorText(error), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const pickVariant = (variant: PickerVariant | null) => {
    // The variant already added for this pick is not added twice (more of it is typed in its quantity).
    if (!variant || variant.id === pickedVariantNow.current) return;
    pickedVariantNow.current = variant.id;
    setPickedVariantId(variant.id);
    setReplacements((current) =>
      addReplacement(current, { inventoryItemId: variant.id, name: variantName(variant, pickedProduct), priceRupees: variantPriceRupees(variant) }),
    );
  };

  return (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent className="max-w-2xl" data-testid="return-dialog">
        <DialogHeader>
          <DialogTitle>{TEXTS.title(type, billLabel)}</DialogTitle>
          <DialogDescription>{TEXTS.description(type)}</DialogDescription>
        </DialogHeader>
        <ol className="flex gap-3 text-xs">
          {TEXTS.steps.map((label, index) => (
            <li key={label} className={index === step ? "font-semibold" : "text-muted-foreground"}>
              {index + 1}. {index === 1 && type === "EXCHANGE" ? TEXTS.replacementStep : label}
            </li>
          ))}
        </ol>

        {made ? (
          <div className="flex flex-col gap-2 text-sm" data-testid="return-made">
            <p className="font-medium">{TEXTS.created(made.type)}</p>
            <p data-testid="return-made-number">{TEXTS.createdNumber(made.returnNumber)}</p>
            {made.exchangeSale ? <p>{TEXTS.replacementSoldOn(made.exchangeSale.billNumber)}</p> : null}
          </div>
        ) : null}

        {!made && step === 0 ? (
          <div className="flex flex-col gap-2">
            {nothingLeft ? <p className="text-sm">{TEXTS.nothingLeft}</p> : null}
            {lines.map((line) => {
              const done = line.remainingQty <= 0;
              const subtitle = returnableSubtitle(line);
              return (
                <div key={line.lineKey} className={`flex flex-wrap items-center gap-3 rounded-md border p-2 text-sm ${done ? "opacity-50" : ""}`} data-testid="returnable-line">
                  <div className="min-w-0 flex-1">
                    <p className="font-medium">{line.productName}</p>
                    {subtitle ? <p className="text-muted-foreground text-xs">{subtitle}</p> : null}
                    <p className="text-muted-foreground text-xs">
                      {TEXTS.sold(String(line.originalQty))} · {TEXTS.listed(formatRupees(line.listUnitPriceRupees))} · {TEXTS.refundAt(formatRupees(line.unitPriceRupees))}
                      {line.returnedQty > 0 ? ` · ${TEXTS.alreadyReturned(String(line.returnedQty))}` : ""} · {TEXTS.returnable(String(line.remainingQty))}
                    </p>
                  </div>
                  <Input
                    className="w-24"
                    type="number"
                    inputMode="decimal"
                    min={0}
                    max={line.remainingQty}
                    step="any"
                    aria-label={`${TEXTS.qty} ${line.productName}`}
                    disabled={done}
                    value={quantities[line.lineKey] ?? ""}
                    onChange={(event) => {
                      const typed = event.target.value;
                      const value = Number(typed);
                      setQuantities((current) => ({
                        ...current,
                        [line.lineKey]: Number.isFinite(value) && value > line.remainingQty ? String(line.remainingQty) : typed,
                      }));
                    }}
                  />
                  <Button size="sm" variant="outline" disabled={done} onClick={() => setQuantities((current) => ({ ...current, [line.lineKey]: String(line.remainingQty) }))}>
                    {TEXTS.all}
                  </Button>
                </div>
              );
            })}
            <p className="text-sm" data-testid="return-running">
              {TEXTS.running(chosen.length, formatRupees(returnRupees))}
            </p>
          </div>
        ) : null}

        {!made && step === 1 ? (
          <div className="flex flex-col gap-3 text-sm">
            <div className="grid gap-2 sm:grid-cols-2">
              {(["RETURN", "EXCHANGE"] as const).map((option) => (
                <button
                  key={option}
                  type="button"
                  aria-pressed={type === option}
                  className={`rounded-md border p-3 text-left ${type === option ? "border-sky-600 ring-1 ring-sky-600" : ""}`}
                  onClick={() => setType(option)}
                >
                  <p className="font-medium">{option === "RETURN" ? TEXTS.returnOnly : TEXTS.exchange}</p>
                  <p className="text-muted-foreground text-xs">{option === "RETURN" ? TEXTS.returnOnlyHint : TEXTS.exchangeHint}</p>
                </button>
              ))}
            </div>
            {type === "EXCHANGE" ? (
              inventoryOn ? (
                <div className="flex flex-col gap-2">
                  <ProductVariantPicker
                    productId={pickedProduct?.id ?? null}
                    variantId={pickedVariantId}
                    onProductChange={pickProduct}
                    onVariantChange={pickVariant}
                    autoSelectSingleVariant
                    compact
                  />
                  {replacements.map((item) => (
                    <div key={item.key} className="flex flex-wrap items-center gap-2" data-testid="replacement-line">
                      <span className="min-w-0 flex-1">{item.name}</span>
                      <Input
                        className="w-20"
                        type="number"
                        min={1}
                        aria-label={`${TEXTS.qty} ${item.name}`}
                        value={item.qty}
                        onChange={(event) => setReplacements((current) => current.map((entry) => (entry.key === item.key ? editReplacement(entry, { qty: Number(event.target.value) }) : entry)))}
                      />
                      <Input
                        className="w-28"
                        type="number"
                        min={0}
                        step="any"
                        aria-label={`${TEXTS.price} ${item.name}`}
                        value={item.priceRupees}
                        onChange={(event) =>
                          setReplacements((current) => current.map((entry) => (entry.key === item.key ? editReplacement(entry, { priceRupees: Number(event.target.value) }) : entry)))
                        }
                      />
                    </div>
                  ))}
                </div>
              ) : (
                <p>{TEXTS.inventoryOff}</p>
              )
            ) : null}
          </div>
        ) : null}

        {!made && step === 2 ? (
          <div className="flex flex-col gap-3 text-sm">
            <ul>
              {chosen.map(({ line, qty }) => (
                <li key={line.lineKey}>
                  {line.productName} × {qty} ({TEXTS.listed(formatRupees(line.listUnitPriceRupees))})
                </li>
              ))}
            </ul>
            <p>
              {TEXTS.returnValue}: <strong>{formatRupees(returnRupees)}</strong>
            </p>
            {type === "EXCHANGE" ? (
              <>
                <ul>
                  {replacements.map((item) => (
                    <li key={item.key}>
                      {item.name} × {item.qty} @ {formatRupees(item.priceRupees)}
                    </li>
                  ))}
                </ul>
                <p>
                  {TEXTS.replacementValue}: <strong>{formatRupees(replacementRupees)}</strong>
                </p>
              </>
            ) : null}
            <p data-testid="settlement">
              {settlement.word}
              {settlement.amountRupees > 0 ? `: ${formatRupees(settlement.amountRupees)}` : ""}
            </p>
            <Label className="flex flex-col items-start gap-1">
              {TEXTS.reason}
              <select className="h-9 w-full rounded-md border px-2" value={reason} onChange={(event) => setReason(event.target.value as ReturnReason)}>
                {RETURN_REASONS.map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            </Label>
            <Label className="flex flex-col items-start gap-1">
              {settlement.customerPays ? TEXTS.paymentMethod : TEXTS.refundMethod}
              <select className="h-9 w-full rounded-md border px-2" value={method} onChange={(event) => setMethod(event.target.value as SettlementMethod)}>
                {SETTLEMENT_METHODS.map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            </Label>
            {staffOn && staffOptions.length > 0 ? (
              <Label className="flex flex-col items-start gap-1">
                {TEXTS.processedBy}
                <select className="h-9 w-full rounded-md border px-2" value={staffId} onChange={(event) => setStaffId(event.target.value)}>
                  <option value="">{TEXTS.notRecorded}</option>
                  {staffOptions.map((member) => (
                    <option key={member.id} value={member.id}>
                      {member.roleTitle ? `${member.name} — ${member.roleTitle}` : member.name}
                    </option>
                  ))}
                </select>
              </Label>
            ) : null}
            <Label className="flex flex-col items-start gap-1">
              {TEXTS.notes}
              <Textarea placeholder={TEXTS.notesPlaceholder} value={notes} onChange={(event) => setNotes(event.target.value)} />
            </Label>
          </div>
        ) : null}

        {problem ? (
          <p role="alert" className="text-sm text-red-600">
            {problem}
          </p>
        ) : null}
        {made ? (
          <DialogFooter>
            {onPrintReturn ? (
              <Button variant="outline" onClick={() => onPrintReturn(made)}>
                {TEXTS.printReceipt(made.type)}
              </Button>
            ) : null}
            <Button onClick={() => change(false)}>{TEXTS.done}</Button>
          </DialogFooter>
        ) : (
        <DialogFooter>
          {step > 0 ? (
            <Button variant="outline" onClick={() => setStep(step - 1)}>
              {TEXTS.back}
            </Button>
          ) : null}
          {step < 2 ? (
            <Button onClick={next} disabled={nothingLeft}>
              {TEXTS.continue}
            </Button>
          ) : (
            <Button onClick={() => void submit()} disabled={saving}>
              {TEXTS.create(type)}
            </Button>
          )}
        </DialogFooter>
        )}
      </DialogContent>
    </Dialog>
  );
}
