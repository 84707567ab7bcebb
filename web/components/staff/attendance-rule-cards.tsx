"use client";

import { useId } from "react";

import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import type { GeofenceDraft } from "@/lib/settings/organization-settings";
import {
  DEFAULT_ATTENDANCE_SHIFT_RULES,
  DEFAULT_GEOFENCE_RADIUS_METERS,
  minutesFromHours,
  wholeMinutesFromText,
  type AttendanceDurationRules,
  type AttendancePhotoGeo,
  type AttendanceShiftRules,
} from "@/lib/staff/attendance-rules";

export const ATTENDANCE_RULE_CARD_TEXTS = {
  shiftTitle: "Shift, grace & late deductions",
  enforceShift: "Enforce shift timing",
  enforceShiftHint: "On check-in, mark late arrivals and apply payroll deductions.",
  shiftStart: "Shift start (local time)",
  grace: "Grace period (minutes)",
  graceHint: "On-time until shift start + grace. Late counting starts after that.",
  lateDeduction: "Late deduction (₹ per day)",
  halfDayAfter: "Half day after (minutes from shift start)",
  halfDayAfterPlaceholder: "Optional — leave empty to skip",
  halfDayAfterHint: "Very late check-ins become half-day (wage halved for that day). Flat late fee is not added when half-day applies.",
  durationTitle: "Check-out duration & review",
  durationIntro: "After check-out, status is derived from time worked — not auto-marked Present without meeting thresholds.",
  fullDay: "Full day (hours)",
  halfDay: "Half day (hours)",
  earlyLeave: "Early leave cutoff",
  earlyLeaveHint: "Leave before this time without a full day = absent. Leave after = half day. Clear the time to use hours only.",
  overtime: "Overtime after (hours)",
  overtimeHint: "Extra hours after this count as overtime on checkout. Empty = full-day hours.",
  shortReview: "Short sessions need review",
  shortReviewHint: "Below half-day threshold → owner review instead of present/absent auto-mark.",
  durationFootnote: "Defaults: 8h present, 4h half day. A 10-minute in-and-out is never marked Present.",
  photoTitle: "Photo + GPS attendance",
  photoIntro: "Staff capture a live front-camera photo with location burned in. Photos are kept for 45 days for audit, then purged automatically.",
  photoNote: "Recommended: enable this for staff who mark their own attendance (self-scan on My Attendance). Managers who scan others' barcodes may not need it.",
  photoEnable: "Enable Photo + GPS mode",
  photoEnableHint: "Adds a camera check-in option alongside barcode scan and manual marking.",
  whoCanUse: "Who can use it",
  scopeAll: "All staff with attendance marking access",
  scopeSelected: "Selected staff only (toggle per person in Staff → People)",
  geofence: "Geofence (optional)",
  latitude: "Latitude",
  longitude: "Longitude",
  radius: "Radius (meters)",
  requireInside: "Require location inside geofence",
  requireInsideHint: "Reject photo check-in when GPS is outside the radius.",
} as const;

const T = ATTENDANCE_RULE_CARD_TEXTS;

interface CardProps<Value> {
  value: Value;
  disabled?: boolean;
  onChange: (value: Value) => void;
}

function Field({ id, label, hint, children }: { id: string; label: string; hint?: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      {children}
      {hint ? <p className="text-xs text-neutral-500">{hint}</p> : null}
    </div>
  );
}

function SwitchRow({ id, label, hint, checked, disabled, onChange }: { id: string; label: string; hint?: string; checked: boolean; disabled?: boolean; onChange: (on: boolean) => void }) {
  return (
    <div className="flex items-start justify-between gap-3">
      <div>
        <Label htmlFor={id}>{label}</Label>
        {hint ? <p className="text-xs text-neutral-500">{hint}</p> : null}
      </div>
      <Switch id={id} checked={checked} disabled={disabled} onCheckedChange={onChange} />
    </div>
  );
}

export function ShiftRulesCard({ value, disabled, onChange }: CardProps<AttendanceShiftRules>) {
  const id = useId();
  const set = (changes: Partial<AttendanceShiftRules>) => onChange({ ...value, ...changes });
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.shiftTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <SwitchRow id={`${id}-on`} label={T.enforceShift} hint={T.enforceShiftHint} checked={value.enabled} disabled={disabled} onChange={(enabled) => set({ enabled })} />
        {value.enabled ? (
          <div className="grid gap-3 sm:grid-cols-2">
            <Field id={`${id}-start`} label={T.shiftStart}>
              <Input id={`${id}-start`} type="time" disabled={disabled} value={value.shiftStartTime} onChange={(event) => set({ shiftStartTime: event.target.value || DEFAULT_ATTENDANCE_SHIFT_RULES.shiftStartTime })} />
            </Field>
            <Field id={`${id}-grace`} label={T.grace} hint={T.graceHint}>
              <Input id={`${id}-grace`} type="number" min={0} max={240} disabled={disabled} value={value.gracePeriodMinutes} onChange={(event) => set({ gracePeriodMinutes: wholeMinutesFromText(event.target.value, 240) })} />
            </Field>
            <Field id={`${id}-late`} label={T.lateDeduction}>
              <Input id={`${id}-late`} type="number" min={0} disabled={disabled} value={value.lateDeductionRupees} onChange={(event) => set({ lateDeductionRupees: wholeMinutesFromText(event.target.value) })} />
            </Field>
            <Field id={`${id}-half`} label={T.halfDayAfter} hint={T.halfDayAfterHint}>
              <Input
                id={`${id}-half`}
                type="number"
                min={0}
                placeholder={T.halfDayAfterPlaceholder}
                disabled={disabled}
                value={value.halfDayAfterMinutes ?? ""}
                onChange={(event) => set({ halfDayAfterMinutes: event.target.value.trim() === "" ? null : wholeMinutesFromText(event.target.value) })}
              />
            </Field>
          </div>
        ) : null}
      </CardContent>
    </Card>
  );
}

const hoursOf = (minutes: number | null) => (minutes === null ? "" : String(minutes / 60));

export function DurationRulesCard({ value, disabled, onChange }: CardProps<AttendanceDurationRules>) {
  const id = useId();
  const set = (changes: Partial<AttendanceDurationRules>) => onChange({ ...value, ...changes });
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.durationTitle}</CardTitle>
        <CardDescription>{T.durationIntro}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="grid gap-3 sm:grid-cols-2">
          <Field id={`${id}-full`} label={T.fullDay}>
            <Input id={`${id}-full`} type="number" step={0.5} min={0} max={24} disabled={disabled} value={hoursOf(value.minPresentMinutes)} onChange={(event) => set({ minPresentMinutes: minutesFromHours(event.target.value) ?? 0 })} />
          </Field>
          <Field id={`${id}-halfday`} label={T.halfDay}>
            <Input id={`${id}-halfday`} type="number" step={0.5} min={0} max={24} disabled={disabled} value={hoursOf(value.minHalfDayMinutes)} onChange={(event) => set({ minHalfDayMinutes: minutesFromHours(event.target.value) ?? 0 })} />
          </Field>
          <Field id={`${id}-early`} label={T.earlyLeave} hint={T.earlyLeaveHint}>
            <Input id={`${id}-early`} type="time" disabled={disabled} value={value.earlyLeaveCutoffTime ?? ""} onChange={(event) => set({ earlyLeaveCutoffTime: event.target.value || null })} />
          </Field>
          <Field id={`${id}-ot`} label={T.overtime} hint={T.overtimeHint}>
            <Input
              id={`${id}-ot`}
              type="number"
              step={0.5}
              min={0}
              placeholder={hoursOf(value.minPresentMinutes)}
              disabled={disabled}
              value={hoursOf(value.overtimeAfterMinutes)}
              onChange={(event) => set({ overtimeAfterMinutes: minutesFromHours(event.target.value) })}
            />
          </Field>
        </div>
        <SwitchRow id={`${id}-review`} label={T.shortReview} hint={T.shortReviewHint} checked={value.shortSessionRequiresReview} disabled={disabled} onChange={(shortSessionRequiresReview) => set({ shortSessionRequiresReview })} />
        <p className="text-xs text-neutral-500">{T.durationFootnote}</p>
      </CardContent>
    </Card>
  );
}

export interface PhotoGeoValue {
  photoGeo: AttendancePhotoGeo;
  geofence: GeofenceDraft;
}

/**
 * The fence's coordinates start empty rather than at 0 / 0: a fence is only
 * stored once both are typed, so an untouched card never places one in the sea.
 */
export function PhotoGeoCard({ value, disabled, onChange }: CardProps<PhotoGeoValue>) {
  const id = useId();
  const setPhoto = (changes: Partial<AttendancePhotoGeo>) => onChange({ ...value, photoGeo: { ...value.photoGeo, ...changes } });
  const setFence = (changes: Partial<GeofenceDraft>) => onChange({ ...value, geofence: { ...value.geofence, ...changes } });
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.photoTitle}</CardTitle>
        <CardDescription>{T.photoIntro}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <p className="text-xs text-neutral-500">{T.photoNote}</p>
        <SwitchRow id={`${id}-photo`} label={T.photoEnable} hint={T.photoEnableHint} checked={value.photoGeo.enabled} disabled={disabled} onChange={(enabled) => setPhoto({ enabled })} />
        {value.photoGeo.enabled ? (
          <fieldset className="flex flex-col gap-1 text-sm" disabled={disabled}>
            <legend className="mb-1 font-medium">{T.whoCanUse}</legend>
            <label className="flex items-center gap-2">
              <input type="radio" name={`${id}-scope`} checked={value.photoGeo.scope === "all"} onChange={() => setPhoto({ scope: "all" })} />
              {T.scopeAll}
            </label>
            <label className="flex items-center gap-2">
              <input type="radio" name={`${id}-scope`} checked={value.photoGeo.scope === "selected"} onChange={() => setPhoto({ scope: "selected" })} />
              {T.scopeSelected}
            </label>
          </fieldset>
        ) : null}
        <p className="font-medium text-sm">{T.geofence}</p>
        <div className="grid gap-3 sm:grid-cols-3">
          <Field id={`${id}-lat`} label={T.latitude}>
            <Input id={`${id}-lat`} inputMode="decimal" disabled={disabled} value={value.geofence.latitude} onChange={(event) => setFence({ latitude: event.target.value })} />
          </Field>
          <Field id={`${id}-lng`} label={T.longitude}>
            <Input id={`${id}-lng`} inputMode="decimal" disabled={disabled} value={value.geofence.longitude} onChange={(event) => setFence({ longitude: event.target.value })} />
          </Field>
          <Field id={`${id}-radius`} label={T.radius}>
            <Input
              id={`${id}-radius`}
              type="number"
              min={10}
              max={5000}
              disabled={disabled}
              value={value.geofence.radiusMeters}
              onChange={(event) => setFence({ radiusMeters: wholeMinutesFromText(event.target.value, 5000) || DEFAULT_GEOFENCE_RADIUS_METERS })}
            />
          </Field>
        </div>
        <SwitchRow id={`${id}-require`} label={T.requireInside} hint={T.requireInsideHint} checked={value.geofence.required} disabled={disabled} onChange={(required) => setFence({ required })} />
      </CardContent>
    </Card>
  );
}
