"use client";
// "Packers": the staff whose pack codes print as PKG.BY on bundle labels.
import { Pencil } from "lucide-react";
import { useCallback, useEffect, useMemo, useState, type FormEvent } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { FieldError } from "@/components/ui/field-error";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageContainer } from "@/components/ui/page-container";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { useAuthStore } from "@/lib/session/auth-store";
import { loadPackers, type WarehousePacker } from "@/lib/warehouse/bundle-calls";
import {
  canEditPackCodes,
  filterPackers,
  packCodeInput,
  packCodeText,
  packerRoleText,
  PACKERS_TEXTS as TEXTS,
  savePackCode,
} from "@/lib/warehouse/packers";

export function PackersPage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const role = useAuthStore((state) => state.role);
  const { toast } = useToast();
  const mayEdit = canEditPackCodes(role);
  const [packers, setPackers] = useState<WarehousePacker[]>([]);
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<WarehousePacker | null>(null);
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const reload = useCallback(async () => {
    setPackers(await loadPackers());
  }, []);

  useEffect(() => {
    if (organizationId) void reload();
  }, [organizationId, reload]);

  const shown = useMemo(() => filterPackers(packers, search), [packers, search]);

  function open(packer: WarehousePacker): void {
    setEditing(packer);
    setTyped(packCodeInput(packer.packerCode ?? ""));
    setError(null);
  }

  async function save(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (!editing || saving) return;
    setSaving(true);
    const outcome = await savePackCode(editing.id, typed);
    setSaving(false);
    if (!outcome.ok) {
      setError(outcome.message);
      toast({ title: TEXTS.couldNotSave, description: outcome.message || undefined, variant: "destructive" });
      return;
    }
    toast({ title: TEXTS.saved, variant: "success" });
    setEditing(null);
    await reload();
  }

  if (!organizationId) {
    return (
      <PageContainer>
        <p className="text-sm">{TEXTS.signIn}</p>
      </PageContainer>
    );
  }

  return (
    <PageContainer>
      <AppLink href="/warehouse/packaging" className="text-sm underline">
        {TEXTS.back}
      </AppLink>
      <div className="mt-2 mb-4 flex flex-wrap items-start justify-between gap-3">
        <div className="max-w-2xl">
          <h1 className="text-xl font-semibold">{TEXTS.title}</h1>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.intro}</p>
        </div>
        <div className="rounded-md border px-3 py-1 text-center dark:border-neutral-800">
          <div className="text-lg font-semibold">{packers.length}</div>
          <div className="text-xs text-neutral-600 dark:text-neutral-400">{TEXTS.inList}</div>
        </div>
      </div>
      <div className="mb-3 flex flex-wrap items-center gap-3">
        <Input className="max-w-sm" value={search} placeholder={TEXTS.search} aria-label={TEXTS.search} onChange={(event) => setSearch(event.target.value)} />
        <AppLink href="/staff" className="text-sm underline">
          {TEXTS.addStaff}
        </AppLink>
      </div>
      {shown.length === 0 ? (
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.empty}</p>
      ) : (
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>{TEXTS.columns.name}</TableHead>
              <TableHead>{TEXTS.columns.role}</TableHead>
              <TableHead>{TEXTS.columns.packCode}</TableHead>
              {mayEdit ? <TableHead className="w-12" /> : null}
            </TableRow>
          </TableHeader>
          <TableBody>
            {shown.map((packer) => (
              <TableRow key={packer.id}>
                <TableCell>{packer.name}</TableCell>
                <TableCell>{packerRoleText(packer.roleKey)}</TableCell>
                <TableCell className="font-mono">{packCodeText(packer.packerCode)}</TableCell>
                {mayEdit ? (
                  <TableCell>
                    <Button type="button" variant="ghost" size="icon" aria-label={TEXTS.edit(packer.name)} onClick={() => open(packer)}>
                      <Pencil className="size-4" />
                    </Button>
                  </TableCell>
                ) : null}
              </TableRow>
            ))}
          </TableBody>
        </Table>
      )}
      <Dialog open={editing !== null} onOpenChange={(next) => (next ? undefined : setEditing(null))}>
        <DialogContent>
          <form onSubmit={(event) => void save(event)} className="flex flex-col gap-3">
            <DialogHeader>
              <DialogTitle>{TEXTS.dialogTitle(editing?.name ?? "")}</DialogTitle>
              <DialogDescription>{TEXTS.fieldHint}</DialogDescription>
            </DialogHeader>
            <div className="flex flex-col gap-1">
              <Label htmlFor="pack-code">{TEXTS.field}</Label>
              <Input id="pack-code" value={typed} placeholder={TEXTS.placeholder} maxLength={10} autoComplete="off" onChange={(event) => setTyped(packCodeInput(event.target.value))} />
              <FieldError text={error} />
            </div>
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setEditing(null)}>
                {TEXTS.cancel}
              </Button>
              <Button type="submit" disabled={saving}>
                {TEXTS.save}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
    </PageContainer>
  );
}
