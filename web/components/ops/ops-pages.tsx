"use client";

import { useQuery } from "@tanstack/react-query";
import { useSearchParams } from "next/navigation";
import { useState, type FormEvent } from "react";

import { OpsDataTable, OpsPageHeader, type OpsColumn } from "@/components/ops/ops-layout";
import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { apiFetch } from "@/lib/api/api-client";
import { NATIVE_DOWNLOADS, ANDROID_APK_NAME, DESKTOP_INSTALLER_NAME, OPS_CONSOLE_NAME, OPS_NAV_ITEMS, OPS_TEXTS as T, opsListPath } from "@/lib/ops/ops-console";
import { PRODUCT_NAME } from "@/lib/vocabulary/brand";

interface ListAnswer<Row> {
  items: Row[];
  total?: number;
}

interface OrgRow {
  id: string;
  name: string;
  businessType: string;
  members?: Array<{ user?: { name?: string | null; email?: string | null } }>;
}

interface UserRow {
  user: { name?: string | null; email?: string | null };
  organization: { id: string; name: string };
  role: string;
  status: string;
}

function Link({ href, children }: { href: string; children: React.ReactNode }) {
  const navigate = useGuardedNavigate();
  return (
    <a
      href={href}
      className="text-sky-700 underline-offset-4 hover:underline dark:text-sky-400"
      onClick={(event) => {
        event.preventDefault();
        navigate(href);
      }}
    >
      {children}
    </a>
  );
}

function ownerOf(row: OrgRow): string {
  const user = row.members?.[0]?.user;
  return user?.email || user?.name || "—";
}

export function OpsOverviewPage() {
  const orgs = useQuery({ queryKey: ["ops", "orgs-summary"], queryFn: () => apiFetch<ListAnswer<OrgRow>>(opsListPath("/api/v1/ops/organizations", 100, "")) });
  const users = useQuery({ queryKey: ["ops", "users-summary"], queryFn: () => apiFetch<ListAnswer<UserRow>>(opsListPath("/api/v1/ops/users", 1, "")) });
  if (orgs.isLoading || users.isLoading) return <p role="status">{T.loadingOverview}</p>;
  const count = (answer: ListAnswer<unknown> | undefined) => (typeof answer?.total === "number" ? String(answer.total) : "—");
  const hasDownloads = NATIVE_DOWNLOADS.windows !== null || NATIVE_DOWNLOADS.android !== null;
  return (
    <div className="flex flex-col gap-6" data-testid="ops-overview">
      <OpsPageHeader title={OPS_CONSOLE_NAME} description={T.overviewDescription} actions={<Link href="/">{T.publicHomeAction}</Link>} />
      <div className="grid gap-3 sm:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle><Link href="/ops/customers">{T.organizations}</Link></CardTitle>
          </CardHeader>
          <CardContent className="text-3xl font-semibold" data-testid="ops-org-count">{count(orgs.data)}</CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle><Link href="/ops/users">{T.users}</Link></CardTitle>
          </CardHeader>
          <CardContent className="text-3xl font-semibold" data-testid="ops-user-count">{count(users.data)}</CardContent>
        </Card>
      </div>
      <div>
        <h2 className="mb-2 font-semibold">{T.quickLinks}</h2>
        <div className="grid gap-3 sm:grid-cols-2">
          {OPS_NAV_ITEMS.filter((item) => item.href !== "/ops").map((item) => (
            <Card key={item.href}>
              <CardContent className="pt-6"><Link href={item.href}>{item.label}</Link></CardContent>
            </Card>
          ))}
        </div>
      </div>
      {hasDownloads ? (
        <div>
          <h2 className="font-semibold">{T.downloadsTitle}</h2>
          <p className="mb-2 text-sm text-neutral-600">{T.downloadsIntro}</p>
          <Card>
            <CardHeader>
              <CardTitle>{PRODUCT_NAME}</CardTitle>
              <CardDescription>{T.downloadsCard}</CardDescription>
            </CardHeader>
            <CardContent className="flex gap-2">
              {NATIVE_DOWNLOADS.windows ? <Button asChild variant="outline"><a href={NATIVE_DOWNLOADS.windows} download={DESKTOP_INSTALLER_NAME}>{T.windows}</a></Button> : null}
              {NATIVE_DOWNLOADS.android ? <Button asChild variant="outline"><a href={NATIVE_DOWNLOADS.android} download={ANDROID_APK_NAME}>{T.android}</a></Button> : null}
            </CardContent>
          </Card>
        </div>
      ) : null}
    </div>
  );
}

function SearchForm({ initial, placeholder, onSearch }: { initial: string; placeholder: string; onSearch: (text: string) => void }) {
  const [text, setText] = useState(initial);
  return (
    <form
      className="flex gap-2"
      onSubmit={(event: FormEvent<HTMLFormElement>) => {
        event.preventDefault();
        onSearch(text.trim());
      }}
    >
      <Input aria-label={placeholder} placeholder={placeholder} value={text} onChange={(event) => setText(event.target.value)} />
      <Button type="submit">{T.search}</Button>
    </form>
  );
}

export function OpsOrganizationsPage() {
  const initial = useSearchParams()?.get("q")?.trim() ?? "";
  const [query, setQuery] = useState(initial);
  const list = useQuery({ queryKey: ["ops", "orgs", query], queryFn: () => apiFetch<ListAnswer<OrgRow>>(opsListPath("/api/v1/ops/organizations", 80, query)) });
  const rows = list.data?.items ?? [];
  const columns: Array<OpsColumn<OrgRow>> = [
    { key: "name", header: T.colOrganization, cell: (row) => <Link href={`/ops/customers/${row.id}`}>{row.name}</Link>, searchable: (row) => row.name },
    { key: "owner", header: T.colOwner, cell: ownerOf, searchable: ownerOf },
    { key: "type", header: T.colType, cell: (row) => row.businessType },
  ];
  return (
    <div className="flex flex-col gap-4">
      <OpsPageHeader title={T.organizations} description={list.data ? T.tenants(list.data.total ?? rows.length) : undefined} />
      <SearchForm key={initial} initial={initial} placeholder={T.orgSearch} onSearch={setQuery} />
      {list.isLoading ? <p role="status">{T.loadingOrgs}</p> : <OpsDataTable rows={rows} columns={columns} searchPlaceholder={T.filter} rowKey={(row) => row.id} />}
    </div>
  );
}

export function OpsUsersPage() {
  const [query, setQuery] = useState("");
  const list = useQuery({ queryKey: ["ops", "users", query], queryFn: () => apiFetch<ListAnswer<UserRow>>(opsListPath("/api/v1/ops/users", 80, query)) });
  const rows = list.data?.items ?? [];
  const columns: Array<OpsColumn<UserRow>> = [
    {
      key: "user",
      header: T.colUser,
      cell: (row) => (
        <span className="flex flex-col">
          <span>{row.user.name || "—"}</span>
          <span className="text-xs text-neutral-500">{row.user.email}</span>
        </span>
      ),
      searchable: (row) => `${row.user.name ?? ""} ${row.user.email ?? ""}`,
    },
    { key: "org", header: T.colOrganization, cell: (row) => <Link href={`/ops/customers/${row.organization.id}`}>{row.organization.name}</Link>, searchable: (row) => row.organization.name },
    { key: "role", header: T.colRole, cell: (row) => `${row.role} · ${row.status}` },
  ];
  return (
    <div className="flex flex-col gap-4">
      <OpsPageHeader title={T.users} description={list.data ? T.memberships(list.data.total ?? rows.length) : undefined} />
      <SearchForm initial="" placeholder={T.userSearch} onSearch={setQuery} />
      {list.isLoading ? <p role="status">{T.loadingUsers}</p> : <OpsDataTable rows={rows} columns={columns} searchPlaceholder={T.filter} rowKey={(row) => `${row.organization.id}:${row.user.email ?? ""}`} />}
    </div>
  );
}
