"use client";
// The period presets of a report, with the date range when "Range" is chosen.
import { Button } from "@/components/ui/button";
import { DateRangePicker } from "@/components/ui/date-range-picker";
import { PERIOD_PRESETS, type DateRange, type PeriodPreset } from "@/lib/reports/reports-hub";

export function PeriodPicker({
  preset,
  range,
  onPreset,
  onRange,
}: {
  preset: PeriodPreset;
  range: DateRange;
  onPreset: (preset: PeriodPreset) => void;
  onRange: (range: DateRange) => void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <div className="flex flex-wrap gap-1" role="group">
        {PERIOD_PRESETS.map((option) => (
          <Button key={option.value} size="sm" variant={option.value === preset ? "default" : "outline"} aria-pressed={option.value === preset} onClick={() => onPreset(option.value)}>
            {option.label}
          </Button>
        ))}
      </div>
      {preset === "range" ? (
        <DateRangePicker
          className="w-auto"
          value={range}
          onChange={(next) => {
            // A half-picked range (only the start) keeps the last full one in the query.
            if (next.from && next.to) onRange({ from: next.from, to: next.to });
          }}
        />
      ) : null}
    </div>
  );
}
