"use client";

import { CalendarDays } from "lucide-react";
import { useState } from "react";

import { DATE_PICKER_TEXTS, formatDayForDisplay, parseDayValue, toDayValue } from "@/lib/vocabulary/day-values";
import { cn } from "@/lib/utils";

import { Button } from "./button";
import { Calendar } from "./calendar";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export interface DatePickerProps {
  /** "yyyy-MM-dd", or empty for no day. */
  value: string | null | undefined;
  onChange: (value: string) => void;
  placeholder?: string;
  /** Earliest day that may be picked. */
  fromDate?: Date;
  /** Latest day that may be picked. */
  toDate?: Date;
  disabled?: boolean;
  className?: string;
  id?: string;
}

export function DatePicker({
  value,
  onChange,
  placeholder = DATE_PICKER_TEXTS.pickDate,
  fromDate,
  toDate,
  disabled,
  className,
  id,
}: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const selected = parseDayValue(value) ?? undefined;
  const outOfRange = [...(fromDate ? [{ before: fromDate }] : []), ...(toDate ? [{ after: toDate }] : [])];
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          id={id}
          variant="outline"
          disabled={disabled}
          className={cn("w-full justify-start text-left font-normal", !selected && "text-neutral-500", className)}
        >
          <CalendarDays aria-hidden />
          {selected ? formatDayForDisplay(selected) : placeholder}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-auto p-0" align="start">
        <Calendar
          mode="single"
          selected={selected}
          defaultMonth={selected ?? toDate}
          startMonth={fromDate}
          endMonth={toDate}
          disabled={outOfRange}
          onSelect={(day) => {
            if (!day) return;
            onChange(toDayValue(day));
            setOpen(false);
          }}
          autoFocus
        />
      </PopoverContent>
    </Popover>
  );
}
