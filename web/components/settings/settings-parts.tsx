"use client";

import { useState, type ReactNode } from "react";

import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export const SETTINGS_PARTS_TEXTS = { configure: "Configure" } as const;

/** The title and introduction at the top of a settings page. */
export function SettingsPageTitle({ title, intro }: { title: ReactNode; intro: ReactNode }) {
  return (
    <div>
      <h2 className="text-xl font-semibold">{title}</h2>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{intro}</p>
    </div>
  );
}

export function SettingsSectionHeader({ title, description }: { title: string; description?: ReactNode }) {
  return (
    <div className="mb-2">
      <h2 className="text-base font-semibold">{title}</h2>
      {description ? <p className="text-sm text-neutral-600 dark:text-neutral-400">{description}</p> : null}
    </div>
  );
}

export interface SettingsConfigureRowProps {
  title: string;
  description?: ReactNode;
  summary?: ReactNode;
  dialogTitle: string;
  dialogDescription?: ReactNode;
  disabled?: boolean;
  /** Lets the page close the dialog after a save of its own. */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  children: ReactNode;
  testId?: string;
}

/** A card row whose "Configure" button opens the row's editor in a dialog. */
export function SettingsConfigureRow(props: SettingsConfigureRowProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = props.open ?? ownOpen;
  const setOpen = props.onOpenChange ?? setOwnOpen;
  return (
    <Card className="flex flex-col gap-3 p-4 sm:flex-row sm:items-center sm:justify-between" data-testid={props.testId}>
      <div className="min-w-0">
        <p className="font-medium">{props.title}</p>
        {props.description ? <p className="text-sm text-neutral-600 dark:text-neutral-400">{props.description}</p> : null}
        {props.summary ? <p className="mt-1 text-xs text-neutral-500" data-testid={props.testId ? `${props.testId}-summary` : undefined}>{props.summary}</p> : null}
      </div>
      <Dialog open={open} onOpenChange={setOpen}>
        <Button type="button" variant="outline" size="sm" disabled={props.disabled} onClick={() => setOpen(true)}>
          {SETTINGS_PARTS_TEXTS.configure}
        </Button>
        <DialogContent className="max-h-[min(85dvh,720px)] max-w-2xl">
          <DialogHeader>
            <DialogTitle>{props.dialogTitle}</DialogTitle>
            {props.dialogDescription ? <DialogDescription>{props.dialogDescription}</DialogDescription> : null}
          </DialogHeader>
          {props.children}
        </DialogContent>
      </Dialog>
    </Card>
  );
}
