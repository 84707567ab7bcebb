"use client";

import { useId, useRef, useState, type FormEvent } from "react";

import { useGuardedNavigate, useUnsavedChangesGuard } from "@/components/providers/unsaved-changes";
import { SettingsPageTitle } from "@/components/settings/settings-parts";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageLoading } from "@/components/ui/page-loading";
import { useFormAlert } from "@/hooks/use-form-alert";
import { apiFetch, apiFetchBlob, apiFetchEnvelope } from "@/lib/api/api-client";
import { changePassword, dataExportFileName, deleteConfirmed, PROFILE_TEXTS as T, passwordChangeWarning, roleText } from "@/lib/settings/profile-page";
import { cookieSignIn } from "@/lib/session/browser-auth";
import { useCheckedLogout } from "@/components/app-shell/use-checked-logout";
import { signOutEverywhere, useAuthStore } from "@/lib/session/auth-store";
import { saveOrShareFile } from "@/lib/shell/save-file";
import { businessTypeConfig, isShopBusinessType } from "@/lib/vocabulary/business-types";
import { sectorWords } from "@/lib/vocabulary/shop-sectors";

async function renewBrowserSession(email: string, password: string): Promise<boolean> {
  try {
    return (await cookieSignIn({ email, password })).ok;
  } catch {
    return false;
  }
}

export function ProfilePage() {
  const initialized = useAuthStore((state) => state.initialized);
  const user = useAuthStore((state) => state.user);
  if (!initialized || !user) return <PageLoading label={T.loading} />;
  return <ProfileBody key={user.id} />;
}

function ProfileBody() {
  const id = useId();
  const user = useAuthStore((state) => state.user)!;
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const role = useAuthStore((state) => state.role);
  const timezone = useAuthStore((state) => state.timezone);
  const isPlatformAdmin = useAuthStore((state) => state.isPlatformAdmin);
  const staffOn = useAuthStore((state) => state.enabledModules.staff ?? state.enableStaff);
  const navigate = useGuardedNavigate();
  const detailsAlert = useFormAlert();
  const passwordAlert = useFormAlert();
  const [name, setName] = useState(user.name ?? "");
  const [phone, setPhone] = useState(user.phone ?? "");
  const [saved, setSaved] = useState({ name: user.name ?? "", phone: user.phone ?? "" });
  const [savingProfile, setSavingProfile] = useState(false);
  const [detailsMessage, setDetailsMessage] = useState<string | null>(null);
  const [passwordMessage, setPasswordMessage] = useState<string | null>(null);
  const [updatingPassword, setUpdatingPassword] = useState(false);
  const passwordForm = useRef<HTMLFormElement>(null);
  const [exporting, setExporting] = useState(false);
  const [deleteRevealed, setDeleteRevealed] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const { logOut, confirmDialog: logoutConfirm } = useCheckedLogout();
  const [typedName, setTypedName] = useState("");
  const [deleting, setDeleting] = useState(false);
  const isOwner = role === "OWNER";

  const dirty = name !== saved.name || phone !== saved.phone;

  async function saveProfile(): Promise<boolean> {
    detailsAlert.clear();
    setDetailsMessage(null);
    if (name.trim() === "") {
      detailsAlert.showWarning(T.nameRequired);
      return false;
    }
    setSavingProfile(true);
    try {
      const answer = await apiFetch<{ name: string; phone: string | null }>("/api/v1/auth/me", {
        method: "PATCH",
        body: JSON.stringify({ name: name.trim(), phone: phone.trim() === "" ? null : phone.trim() }),
      });
      useAuthStore.getState().updateUser({ name: answer.name, phone: answer.phone });
      setName(answer.name);
      setPhone(answer.phone ?? "");
      setSaved({ name: answer.name, phone: answer.phone ?? "" });
      setDetailsMessage(T.profileSaved);
      return true;
    } catch (error) {
      detailsAlert.applyError(error, T.profileFailed);
      return false;
    } finally {
      setSavingProfile(false);
    }
  }

  useUnsavedChangesGuard({
    isDirty: dirty,
    save: saveProfile,
    discard: () => {
      setName(saved.name);
      setPhone(saved.phone);
    },
  });

  async function submitPassword(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    passwordAlert.clear();
    setPasswordMessage(null);
    // Read from the form itself: the passwords never live in page state.
    const data = new FormData(event.currentTarget);
    const current = String(data.get("current-password") ?? "");
    const next = String(data.get("new-password") ?? "");
    const confirm = String(data.get("confirm-password") ?? "");
    const warning = passwordChangeWarning(current, next, confirm);
    if (warning) {
      passwordAlert.showWarning(warning);
      return;
    }
    setUpdatingPassword(true);
    try {
      const message = await changePassword({ currentPassword: current, newPassword: next, email: user.email }, renewBrowserSession);
      passwordForm.current?.reset();
      setPasswordMessage(message);
    } catch (error) {
      passwordAlert.applyError(error, T.passwordFailed);
    } finally {
      setUpdatingPassword(false);
    }
  }

  async function exportData() {
    setExporting(true);
    detailsAlert.clear();
    setDetailsMessage(null);
    try {
      const blob = await apiFetchBlob("/api/v1/user/data-export", { method: "POST" });
      await saveOrShareFile(blob, dataExportFileName(timezone));
      setDetailsMessage(T.exported);
    } catch (error) {
      detailsAlert.applyError(error, T.exportFailed);
    } finally {
      setExporting(false);
    }
  }

  async function deleteAccount() {
    detailsAlert.clear();
    if (!deleteConfirmed(typedName, user.name)) {
      detailsAlert.showWarning(T.nameMismatch);
      return;
    }
    setDeleting(true);
    try {
      const envelope = await apiFetchEnvelope("/api/v1/user/delete-account", { method: "POST", body: JSON.stringify({ confirmName: typedName.trim() }) });
      if (!envelope.ok) {
        detailsAlert.applyResponseError(envelope, T.deleteFailed);
        setDeleteOpen(false);
        return;
      }
      setDeleteOpen(false);
      await signOutEverywhere();
    } catch (error) {
      detailsAlert.applyError(error, T.deleteFailed);
    } finally {
      setDeleting(false);
    }
  }

  const typeLabel = businessTypeConfig(businessType).label;
  const workspaceType = isShopBusinessType(businessType) && shopSector ? `${typeLabel} · ${sectorWords(shopSector, businessType).label}` : typeLabel;

  return (
    <div className="flex flex-col gap-4" data-testid="profile-page">
      <SettingsPageTitle title={T.title} intro={T.intro} />
      <InlineAlert warning={detailsAlert.warning} error={detailsAlert.error} />
      {detailsMessage ? <p role="status" className="text-sm text-emerald-700">{detailsMessage}</p> : null}
      <div>
        <h3 className="font-semibold">{T.detailsTitle}</h3>
        <p className="text-sm text-neutral-600">{T.detailsIntro}</p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.detailsCard}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`${id}-name`}>{T.name}</Label>
            <Input id={`${id}-name`} value={name} onChange={(event) => setName(event.target.value)} />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`${id}-email`}>{T.email}</Label>
            <Input id={`${id}-email`} value={user.email} readOnly />
            <p className="text-xs text-neutral-500">{T.emailFixed}</p>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`${id}-phone`}>{T.phone}</Label>
            <Input id={`${id}-phone`} placeholder={T.phonePlaceholder} value={phone} onChange={(event) => setPhone(event.target.value)} />
          </div>
          <Button type="button" className="self-start" disabled={savingProfile} onClick={() => void saveProfile()}>
            {savingProfile ? T.savingProfile : T.saveProfile}
          </Button>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{T.passwordTitle}</CardTitle>
        </CardHeader>
        <CardContent>
          <form ref={passwordForm} className="flex flex-col gap-3" autoComplete="off" noValidate onSubmit={(event) => void submitPassword(event)}>
            {/* Decoys: browsers fill the first login-looking pair they find, so the real fields stay empty. */}
            <input type="text" name="decoy-username" autoComplete="username" tabIndex={-1} aria-hidden className="hidden" />
            <input type="password" name="decoy-password" autoComplete="current-password" tabIndex={-1} aria-hidden className="hidden" />
            <InlineAlert warning={passwordAlert.warning} error={passwordAlert.error} />
            {passwordMessage ? <p role="status" className="text-sm text-emerald-700">{passwordMessage}</p> : null}
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-current`}>{T.currentPassword}</Label>
              <Input id={`${id}-current`} name="current-password" type="password" autoComplete="off" />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-new`}>{T.newPassword}</Label>
              <Input id={`${id}-new`} name="new-password" type="password" autoComplete="new-password" />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-confirm`}>{T.confirmPassword}</Label>
              <Input id={`${id}-confirm`} name="confirm-password" type="password" autoComplete="new-password" />
            </div>
            <Button type="submit" className="self-start" disabled={updatingPassword}>
              {updatingPassword ? T.updating : T.updatePassword}
            </Button>
          </form>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{T.workspaceTitle}</CardTitle>
          <CardDescription>{T.workspaceIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-1 text-sm">
          <p className="font-medium">{organizationName ?? "—"}</p>
          <p>{workspaceType}</p>
          <p>{`Your role: ${roleText(role)}`}</p>
          <div className="mt-2 flex flex-wrap gap-2">
            {isOwner ? <Button type="button" size="sm" variant="outline" onClick={() => navigate("/settings/organization")}>{T.businessSettings}</Button> : null}
            {isPlatformAdmin ? <Button type="button" size="sm" variant="outline" onClick={() => navigate("/ops")}>{T.opsDashboard}</Button> : null}
            {staffOn ? <Button type="button" size="sm" variant="outline" onClick={() => navigate("/staff")}>{T.staff}</Button> : null}
          </div>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{T.dataTitle}</CardTitle>
          <CardDescription>{T.dataIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-2 text-sm">
          <p>{T.exportNote}</p>
          {isOwner ? (
            <Button type="button" size="sm" className="self-start" disabled={exporting} onClick={() => void exportData()}>
              {exporting ? T.preparing : T.download}
            </Button>
          ) : (
            <p className="text-neutral-600">{T.exportOwnerOnly}</p>
          )}
          {deleteRevealed ? (
            <div className="mt-2 flex flex-col gap-2 rounded-md border border-red-300 p-3 dark:border-red-800">
              <p>{T.deleteWarning}</p>
              <div className="flex gap-2">
                <Button type="button" size="sm" variant="outline" onClick={() => setDeleteRevealed(false)}>{T.goBack}</Button>
                <Button type="button" size="sm" variant="destructive" onClick={() => setDeleteOpen(true)}>{T.deleteAccount}</Button>
              </div>
            </div>
          ) : (
            <Button type="button" size="sm" variant="ghost" className="self-start" onClick={() => setDeleteRevealed(true)}>{T.deleteReveal}</Button>
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{T.sessionTitle}</CardTitle>
        </CardHeader>
        <CardContent className="flex items-center justify-between gap-2 text-sm">
          <div>
            <p className="font-medium">{T.signOut}</p>
            <p className="text-neutral-600">{T.signOutHint}</p>
          </div>
          <Button type="button" variant="outline" onClick={logOut}>{T.logout}</Button>
          {logoutConfirm}
        </CardContent>
      </Card>

      <Dialog open={deleteOpen} onOpenChange={setDeleteOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{T.deleteTitle}</DialogTitle>
            <DialogDescription>{T.deleteBody}</DialogDescription>
          </DialogHeader>
          <Input aria-label={T.deleteTitle} placeholder={user.name || T.deleteNamePlaceholder} value={typedName} onChange={(event) => setTypedName(event.target.value)} />
          <DialogFooter>
            <Button type="button" variant="outline" disabled={deleting} onClick={() => setDeleteOpen(false)}>{T.cancel}</Button>
            <Button type="button" variant="destructive" disabled={deleting || !deleteConfirmed(typedName, user.name)} onClick={() => void deleteAccount()}>
              {deleting ? T.deleting : T.deleteForever}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
