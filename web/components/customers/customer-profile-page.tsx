"use client";
// A customer's profile: details with edit and delete for managers, the bills
// link, and the engagement cards each behind its module and view right.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useRouter } from "next/navigation";
import { Suspense, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { EmptyState } from "@/components/ui/empty-state";
import { FieldHint } from "@/components/ui/field-hint";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageHeader } from "@/components/ui/page-header";
import { useFormAlert } from "@/hooks/use-form-alert";
import { useModuleOn } from "@/hooks/use-module-on";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { moduleLabel } from "@/lib/access/module-catalog";
import { isOrgManager, roleHasPermission } from "@/lib/access/org-permissions";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { CUSTOMER_LIST_TEXTS, customerBillsSubPath, type CustomerListRow } from "@/lib/customers/customer-list";
import {
  canSaveCustomer,
  CUSTOMER_PROFILE_TEXTS as T,
  customerEditBody,
  customerEngagementPath,
  customerPath,
  editInput,
  engagementGate,
  GSTIN_MAX_LENGTH,
  loyaltyLedgerPath,
  membershipBillSubPath,
  NAME_MAX_LENGTH,
  type CustomerEngagement,
  type CustomerForm,
  type LoyaltyLedgerEntry,
} from "@/lib/customers/customer-profile";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { navigateBundledShellRoute, toStaticExportHref } from "@/lib/shell/native-bridge";
import { GSTIN_FORMAT_HINT } from "@/lib/vocabulary/input-limits";
import { customerDisplayName } from "@/lib/vocabulary/validation";

import { GatedCard, GiftCardsCardBody, LoyaltyCardBody, MembershipCardBody, WalletCardBody } from "./engagement-cards";

const DEFAULT_BUSINESS_TYPE = "SHOPKEEPER";

export function CustomerProfilePage() {
  const moduleOn = useModuleOn();
  if (!moduleOn("shop_sales")) {
    return (
      <main className="p-6">
        <EmptyState title={CUSTOMER_LIST_TEXTS.title} description={CUSTOMER_LIST_TEXTS.modulesOff} />
      </main>
    );
  }
  return (
    <Suspense fallback={<p className="p-6 text-sm text-neutral-500">{T.loadingCustomer}</p>}>
      <CustomerProfile />
    </Suspense>
  );
}

function CustomerProfile() {
  const customerId = useRouteRecordId();
  const router = useRouter();
  const queryClient = useQueryClient();
  const moduleOn = useModuleOn();
  const role = useAuthStore((state) => state.role);
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const businessType = useAuthStore((state) => state.activeBusinessType) || DEFAULT_BUSINESS_TYPE;
  const { shopPath } = useShopBranchKey();
  const alert = useFormAlert();
  const manager = isOrgManager(role);
  const can = (key: string) => roleHasPermission(role, key);

  const customerKey = queryKeys.modules.shop.customers(orgId, { id: customerId });
  const engagementKey = queryKeys.modules.shop.engagement(orgId, { customerId });
  const customer = useQuery({
    queryKey: customerKey,
    queryFn: () => apiFetch<CustomerListRow>(customerPath(customerId)),
    enabled: orgId !== "" && customerId !== "",
  });
  const anyEngagement = ["shop_membership", "shop_loyalty", "shop_wallet", "shop_gift_cards"].some(moduleOn);
  const engagement = useQuery({
    queryKey: engagementKey,
    queryFn: () => apiFetch<CustomerEngagement>(customerEngagementPath(customerId)),
    enabled: orgId !== "" && customerId !== "" && anyEngagement,
  });
  const loyaltyOn = moduleOn("shop_loyalty") && can("engagement.loyalty.view") && engagement.data?.loyalty?.enabled === true;
  const ledger = useQuery({
    queryKey: [...engagementKey, "ledger"],
    queryFn: () => apiFetch<LoyaltyLedgerEntry[]>(loyaltyLedgerPath(customerId)),
    enabled: loyaltyOn,
  });

  const [editing, setEditing] = useState<CustomerForm | null>(null);
  const [saving, setSaving] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const go = (subPath: string) => {
    const target = shopPath(subPath);
    if (!navigateBundledShellRoute(target)) router.push(toStaticExportHref(target));
  };

  async function save() {
    if (!editing || !canSaveCustomer(editing)) return;
    setSaving(true);
    alert.clear();
    try {
      const updated = await apiFetch<CustomerListRow>(customerPath(customerId), { method: "PATCH", body: JSON.stringify(customerEditBody(editing)) });
      queryClient.setQueryData(customerKey, (current: CustomerListRow | undefined) => ({ ...current, ...updated }));
      void queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.customers(orgId) });
      setEditing(null);
    } catch (error) {
      alert.applyError(error, T.saveFailed);
    } finally {
      setSaving(false);
    }
  }

  async function remove() {
    setDeleting(true);
    alert.clear();
    try {
      await apiFetch(customerPath(customerId), { method: "DELETE" });
      setConfirmDelete(false);
      await queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.customers(orgId) });
      go("/customers");
    } catch (error) {
      setConfirmDelete(false);
      alert.applyError(error, T.deleteFailed);
    } finally {
      setDeleting(false);
    }
  }

  const refreshEngagement = () => void queryClient.invalidateQueries({ queryKey: engagementKey });
  const { toast } = useToast();

  if (customer.isPending) return <p className="p-6 text-sm text-neutral-500">{T.loadingCustomer}</p>;
  if (customer.isError || !customer.data) {
    const message = customer.error instanceof Error && customer.error.message ? customer.error.message : T.failedCustomer;
    return <InlineAlert error={message} className="m-6" />;
  }
  const record = customer.data;
  const label = (key: string) => moduleLabel(key, businessType);
  const gate = (moduleKey: string, viewKey: string) => engagementGate(moduleOn(moduleKey), can(viewKey));

  return (
    <main className="mx-auto w-full max-w-5xl p-4 sm:p-6">
      <PageHeader
        title={customerDisplayName(record)}
        description={
          <>
            {T.subtitle}
            {record.gstin ? <span className="block">{T.gstin(record.gstin)}</span> : null}
          </>
        }
        actions={
          <>
            {manager ? (
              <>
                <Button variant="outline" onClick={() => setEditing({ name: record.name ?? "", phone: record.phone ?? "", gstin: record.gstin ?? "" })}>
                  {T.editCustomer}
                </Button>
                <Button variant="destructive" onClick={() => setConfirmDelete(true)}>
                  {T.delete}
                </Button>
              </>
            ) : null}
            <AppLink href={toStaticExportHref(shopPath(customerBillsSubPath(customerId)))} className="text-sm text-sky-700 hover:underline dark:text-sky-400">
              {T.viewBills}
            </AppLink>
          </>
        }
      />
      <InlineAlert warning={alert.warning} error={alert.error} className="mb-4" />
      <div className="grid gap-4 md:grid-cols-2">
        <GatedCard title={label("shop_membership")} gate={gate("shop_membership", "engagement.membership.view")}>
          <MembershipCardBody
            customerId={customerId}
            engagement={engagement.data}
            loading={engagement.isPending}
            canCreate={can("engagement.membership.create")}
            canRenew={can("engagement.membership.renew")}
            onError={(error, fallback) => alert.applyError(error, fallback)}
            onSold={(saleId, invoiceKind) => go(membershipBillSubPath(saleId, invoiceKind))}
          />
        </GatedCard>
        <GatedCard title={label("shop_loyalty")} gate={gate("shop_loyalty", "engagement.loyalty.view")}>
          <LoyaltyCardBody engagement={engagement.data} loading={engagement.isPending} ledger={ledger.data} ledgerLoading={ledger.isPending && loyaltyOn} />
        </GatedCard>
        <GatedCard title={label("shop_wallet")} gate={gate("shop_wallet", "engagement.wallet.view")}>
          <WalletCardBody
            customerId={customerId}
            engagement={engagement.data}
            loading={engagement.isPending}
            canTopUp={can("engagement.wallet.topup")}
            onError={(error, fallback) => alert.applyError(error, fallback)}
            onToppedUp={(confirmation) => {
              refreshEngagement();
              toast({ title: confirmation, variant: "success" });
            }}
          />
        </GatedCard>
        <GatedCard title={label("shop_gift_cards")} gate={gate("shop_gift_cards", "engagement.giftcard.view")}>
          <GiftCardsCardBody engagement={engagement.data} loading={engagement.isPending} />
        </GatedCard>
      </div>

      <Dialog open={editing !== null} onOpenChange={(next) => (!next && !saving ? setEditing(null) : undefined)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{T.editCustomer}</DialogTitle>
          </DialogHeader>
          {editing ? (
            <div className="space-y-3">
              <div className="space-y-1">
                <Label htmlFor="customer-name">{T.name}</Label>
                <Input id="customer-name" maxLength={NAME_MAX_LENGTH} value={editing.name} onChange={(event) => setEditing({ ...editing, name: editInput("name", event.target.value) })} />
              </div>
              <div className="space-y-1">
                <Label htmlFor="customer-phone">{T.phone}</Label>
                <Input id="customer-phone" inputMode="numeric" placeholder={T.phonePlaceholder} value={editing.phone} onChange={(event) => setEditing({ ...editing, phone: editInput("phone", event.target.value) })} />
              </div>
              <div className="space-y-1">
                <Label htmlFor="customer-gstin">{T.gstinLabel}</Label>
                <Input id="customer-gstin" maxLength={GSTIN_MAX_LENGTH} value={editing.gstin} onChange={(event) => setEditing({ ...editing, gstin: editInput("gstin", event.target.value) })} />
                <FieldHint>{GSTIN_FORMAT_HINT}</FieldHint>
              </div>
            </div>
          ) : null}
          <DialogFooter>
            <Button onClick={() => void save()} disabled={!editing || !canSaveCustomer(editing) || saving}>
              {saving ? T.saving : T.save}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      <Dialog open={confirmDelete} onOpenChange={(next) => (!next && !deleting ? setConfirmDelete(false) : undefined)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{T.deleteTitle}</DialogTitle>
            <DialogDescription>{T.deleteBody}</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setConfirmDelete(false)} disabled={deleting}>
              {T.cancel}
            </Button>
            <Button variant="destructive" onClick={() => void remove()} disabled={deleting}>
              {deleting ? T.deleting : T.deleteConfirm}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </main>
  );
}
