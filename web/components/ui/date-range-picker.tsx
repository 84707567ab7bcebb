"use client";

import { CalendarDays } from "lucide-react";
import { useState } from "react";

import { DATE_PICKER_TEXTS, formatDayRangeLabel, parseDayValue, toDayValue, type DayRangeValue } from "@/lib/vocabulary/day-values";
import { cn } from "@/lib/utils";

import { Button } from "./button";
import { Calendar } from "./calendar";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export interface DateRangePickerProps {
  value: DayRangeValue | null | undefined;
  /** from and to as "yyyy-MM-dd"; to is empty while only the start is picked. */
  onChange: (value: { from: string; to: string }) => void;
  placeholder?: string;
  fromDate?: Date;
  toDate?: Date;
  disabled?: boolean;
  className?: string;
  id?: string;
}

export function DateRangePicker({
  value,
  onChange,
  placeholder = DATE_PICKER_TEXTS.pickDateRange,
  fromDate,
  toDate,
  disabled,
  className,
  id,
}: DateRangePickerProps) {
  const [open, setOpen] = useState(false);
  const from = parseDayValue(value?.from) ?? undefined;
  const to = parseDayValue(value?.to) ?? undefined;
  const label = formatDayRangeLabel(value);
  const outOfRange = [...(fromDate ? [{ before: fromDate }] : []), ...(toDate ? [{ after: toDate }] : [])];
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          id={id}
          variant="outline"
          disabled={disabled}
          className={cn("w-full justify-start text-left font-normal", !label && "text-neutral-500", className)}
        >
          <CalendarDays aria-hidden />
          {label ?? placeholder}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-auto p-0" align="start">
        <Calendar
          mode="range"
          numberOfMonths={2}
          selected={from ? { from, to } : undefined}
          defaultMonth={from ?? toDate}
          startMonth={fromDate}
          endMonth={toDate}
          disabled={outOfRange}
          onSelect={(range) => {
            if (!range?.from) return;
            onChange({ from: toDayValue(range.from), to: range.to ? toDayValue(range.to) : "" });
            if (range.to && range.to.getTime() !== range.from.getTime()) setOpen(false);
          }}
          autoFocus
        />
      </PopoverContent>
    </Popover>
  );
}
