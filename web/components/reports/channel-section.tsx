"use client";
// The restaurant's delivery-platform section of the reports hub: sales by
// channel for a period, the commission settings, and payout records.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { NativeSelect } from "@/components/ui/native-select";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { useFormAlert } from "@/hooks/use-form-alert";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { formatPaise } from "@/lib/money/money";
import {
  canSavePayout,
  CHANNEL_TEXTS as T,
  channelLabel,
  channelSettingsBody,
  DELIVERY_CHANNELS,
  payoutBody,
  payoutPeriodText,
  periodQuery,
  type DateRange,
  type DeliveryChannel,
  type PayoutForm,
  type PeriodPreset,
} from "@/lib/reports/reports-hub";

import { PeriodPicker } from "./period-picker";

const CHANNELS_PATH = "/api/v1/shop/channels";
const PAYOUTS_PATH = "/api/v1/shop/payouts";
const RECENT_PAYOUTS = 10;

interface ChannelRow {
  channel: string;
  orderCount: number;
  grossPaise: string;
  commissionPaise: string;
  netPaise: string;
}

interface ChannelSettings {
  swiggyCommissionPercent: number;
  zomatoCommissionPercent: number;
  packagingChargePaise: number | string;
}

interface PayoutRow {
  id: string;
  channel: string;
  periodStart: string;
  periodEnd: string;
  netPayoutPaise: string;
  status: string;
}

export function ChannelSection({ orgId, defaultRange }: { orgId: string; defaultRange: DateRange }) {
  const queryClient = useQueryClient();
  const alert = useFormAlert();
  const [preset, setPreset] = useState<PeriodPreset>("month");
  const [range, setRange] = useState<DateRange>(defaultRange);
  const query = new URLSearchParams({ ...periodQuery(preset, range), report: "sales" }).toString();
  const sales = useQuery({
    queryKey: queryKeys.modules.channels(orgId, { preset, ...range }),
    queryFn: () => apiFetch<{ channels: ChannelRow[] }>(`${CHANNELS_PATH}?${query}`),
    enabled: orgId !== "",
  });
  const settings = useQuery({
    queryKey: queryKeys.modules.channels(orgId, "settings"),
    queryFn: () => apiFetch<ChannelSettings>(CHANNELS_PATH),
    enabled: orgId !== "",
  });
  const payouts = useQuery({
    queryKey: queryKeys.modules.payouts(orgId),
    queryFn: () => apiFetch<{ payouts: PayoutRow[] }>(PAYOUTS_PATH),
    enabled: orgId !== "",
  });

  const [settingsForm, setSettingsForm] = useState({ swiggyCommissionPercent: "22", zomatoCommissionPercent: "22", packagingChargeRupees: "0" });
  useEffect(() => {
    if (!settings.data) return;
    setSettingsForm({
      swiggyCommissionPercent: String(settings.data.swiggyCommissionPercent),
      zomatoCommissionPercent: String(settings.data.zomatoCommissionPercent),
      packagingChargeRupees: String(Number(settings.data.packagingChargePaise) / 100),
    });
  }, [settings.data]);

  const [payout, setPayout] = useState<PayoutForm>({
    channel: "SWIGGY",
    periodStart: defaultRange.from,
    periodEnd: defaultRange.to,
    gross: "",
    commission: "",
    net: "",
  });

  const saveSettings = useMutation({
    mutationFn: async () => {
      const body = channelSettingsBody(settingsForm);
      if (typeof body === "string") throw new Error(body);
      return apiFetch(CHANNELS_PATH, { method: "PUT", body: JSON.stringify(body) });
    },
    onSuccess: () => {
      alert.clear();
      void queryClient.invalidateQueries({ queryKey: queryKeys.modules.channels(orgId) });
    },
    onError: (error) => alert.applyError(error),
  });
  const savePayout = useMutation({
    mutationFn: async () => {
      const body = payoutBody(payout);
      if (typeof body === "string") throw new Error(body);
      return apiFetch(PAYOUTS_PATH, { method: "POST", body: JSON.stringify(body) });
    },
    onSuccess: () => {
      alert.clear();
      setPayout((current) => ({ ...current, gross: "", commission: "", net: "" }));
      void queryClient.invalidateQueries({ queryKey: queryKeys.modules.payouts(orgId) });
    },
    onError: (error) => alert.applyError(error),
  });

  const field = (id: string, label: string, value: string, onChange: (text: string) => void, type = "text") => (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} type={type} inputMode={type === "text" ? "decimal" : undefined} value={value} onChange={(event) => onChange(event.target.value)} />
    </div>
  );

  return (
    <Card data-testid="channel-section">
      <CardHeader>
        <CardTitle>{T.title}</CardTitle>
        <CardDescription>{T.subtitle}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-6 text-sm">
        <InlineAlert warning={alert.warning} error={alert.error} />
        <section className="space-y-2">
          <h3 className="font-semibold">{T.salesByChannel}</h3>
          <PeriodPicker preset={preset} range={range} onPreset={setPreset} onRange={setRange} />
          {sales.isPending ? (
            <p className="text-neutral-500">{T.loading}</p>
          ) : (sales.data?.channels ?? []).length === 0 ? (
            <p className="text-neutral-500">{T.noSales}</p>
          ) : (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>{T.channel}</TableHead>
                  <TableHead className="text-right">{T.orders}</TableHead>
                  <TableHead className="text-right">{T.gross}</TableHead>
                  <TableHead className="text-right">{T.commission}</TableHead>
                  <TableHead className="text-right">{T.net}</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {(sales.data?.channels ?? []).map((row) => (
                  <TableRow key={row.channel}>
                    <TableCell>{channelLabel(row.channel)}</TableCell>
                    <TableCell className="text-right">{row.orderCount}</TableCell>
                    <TableCell className="text-right">{formatPaise(row.grossPaise)}</TableCell>
                    <TableCell className="text-right">{formatPaise(row.commissionPaise)}</TableCell>
                    <TableCell className="text-right">{formatPaise(row.netPaise)}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
        </section>
        <section className="space-y-2">
          <h3 className="font-semibold">{T.settings}</h3>
          <div className="grid gap-3 sm:grid-cols-3">
            {field("swiggy-percent", T.swiggyPercent, settingsForm.swiggyCommissionPercent, (text) => setSettingsForm({ ...settingsForm, swiggyCommissionPercent: text }))}
            {field("zomato-percent", T.zomatoPercent, settingsForm.zomatoCommissionPercent, (text) => setSettingsForm({ ...settingsForm, zomatoCommissionPercent: text }))}
            {field("packaging", T.packaging, settingsForm.packagingChargeRupees, (text) => setSettingsForm({ ...settingsForm, packagingChargeRupees: text }))}
          </div>
          <Button size="sm" onClick={() => saveSettings.mutate()} disabled={saveSettings.isPending}>
            {T.saveSettings}
          </Button>
        </section>
        <section className="space-y-2">
          <h3 className="font-semibold">{T.recordPayout}</h3>
          <div className="grid gap-3 sm:grid-cols-3">
            <NativeSelect
              label={T.channel}
              value={payout.channel}
              options={DELIVERY_CHANNELS.map((channel) => ({ value: channel, label: channelLabel(channel) }))}
              onChange={(channel: DeliveryChannel) => setPayout({ ...payout, channel })}
            />
            {field("period-start", T.periodStart, payout.periodStart, (text) => setPayout({ ...payout, periodStart: text }), "date")}
            {field("period-end", T.periodEnd, payout.periodEnd, (text) => setPayout({ ...payout, periodEnd: text }), "date")}
            {field("payout-gross", T.grossPayout, payout.gross, (text) => setPayout({ ...payout, gross: text }))}
            {field("payout-commission", T.commissionRupees, payout.commission, (text) => setPayout({ ...payout, commission: text }))}
            {field("payout-net", T.netReceived, payout.net, (text) => setPayout({ ...payout, net: text }))}
          </div>
          <Button size="sm" onClick={() => savePayout.mutate()} disabled={!canSavePayout(payout) || savePayout.isPending}>
            {T.savePayout}
          </Button>
        </section>
        <section className="space-y-2">
          <h3 className="font-semibold">{T.recentPayouts}</h3>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>{T.channel}</TableHead>
                <TableHead>{T.period}</TableHead>
                <TableHead className="text-right">{T.netPayout}</TableHead>
                <TableHead>{T.status}</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {(payouts.data?.payouts ?? []).slice(0, RECENT_PAYOUTS).map((row) => (
                <TableRow key={row.id}>
                  <TableCell>{channelLabel(row.channel)}</TableCell>
                  <TableCell>{payoutPeriodText(row.periodStart, row.periodEnd)}</TableCell>
                  <TableCell className="text-right">{formatPaise(row.netPayoutPaise)}</TableCell>
                  <TableCell>{row.status}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </section>
      </CardContent>
    </Card>
  );
}
