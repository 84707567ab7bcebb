// Printing: raw jobs to a spooler queue or a network printer, silent PDF
// printing, and the installed printers. The bodies read their arguments,
// decode the Base64 payload and leave the printing to the platform services.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/command_args.h"
#include "lib/commands/commands.h"
#include "platform/base64.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"
#include "platform/white_space.h"

namespace vantrel::commands {
namespace {

// The printer a PDF goes to: none (the default printer) when the name is
// absent, null or blank; otherwise the name as sent, less any double quotes
// (they were never part of a printer's name as the pages know it).
std::optional<std::string> pdf_target_printer(const std::optional<std::string>& printer_name) {
  if (!printer_name || platform::trim_white_space(*printer_name).empty()) return std::nullopt;
  std::string name;
  name.reserve(printer_name->size());
  for (const char c : *printer_name) {
    if (c != '"') name.push_back(c);
  }
  return name;
}

}  // namespace

Result<Json> print_raw_spooler(const Json& args, CommandContext& ctx) {
  constexpr std::string_view kCommand = "print_raw_spooler";
  auto printer_name = read_string_arg(args, kCommand, "printerName");
  if (!printer_name) return printer_name.error();
  auto data = read_string_arg(args, kCommand, "dataBase64");
  if (!data) return data.error();

  auto job = platform::decode_base64(*data);
  if (!job) return job.error();
  if (auto printed = ctx.services.raw_spooler.print_raw(*printer_name, *job); !printed) {
    return printed.error();
  }
  return Json(nullptr);
}

Result<Json> print_raw_tcp(const Json& args, CommandContext& ctx) {
  constexpr std::string_view kCommand = "print_raw_tcp";
  auto host = read_string_arg(args, kCommand, "host");
  if (!host) return host.error();
  auto port = read_port_arg(args, kCommand, "port");
  if (!port) return port.error();
  auto data = read_string_arg(args, kCommand, "dataBase64");
  if (!data) return data.error();

  auto job = platform::decode_base64(*data);
  if (!job) return job.error();
  if (auto sent = ctx.services.raw_tcp.send_job(*host, *port, *job); !sent) return sent.error();
  return Json(nullptr);
}

Result<Json> list_printers(const Json& /*args*/, CommandContext& ctx) {
  auto printers = ctx.services.printers.list_printers();
  if (!printers) return printers.error();
  Json entries = Json::array();
  for (const auto& printer : *printers) {
    // Key order is part of the page contract: "name", then "is_default".
    Json entry = Json::object();
    entry["name"] = printer.name;
    entry["is_default"] = printer.is_default;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<Json> print_pdf_silent(const Json& args, CommandContext& ctx) {
  constexpr std::string_view kCommand = "print_pdf_silent";
  auto printer_name = read_optional_string_arg(args, kCommand, "printerName");
  if (!printer_name) return printer_name.error();
  auto data = read_string_arg(args, kCommand, "pdfBase64");
  if (!data) return data.error();

  auto pdf = platform::decode_base64(*data);
  if (!pdf) return pdf.error();
  const std::optional<std::string> printer = pdf_target_printer(*printer_name);
  auto printed = ctx.services.printers.print_pdf(
      printer ? std::optional<std::string_view>(*printer) : std::nullopt, *pdf);
  if (!printed) return printed.error();
  return Json(nullptr);
}

}  // namespace vantrel::commands

namespace vantrel::commands {

Result<Json> print_page(const Json& args, CommandContext& ctx) {
  constexpr std::string_view kCommand = "print_page";
  auto html = read_optional_string_arg(args, kCommand, "html");
  if (!html) return html.error();
  if (ctx.main_window == nullptr) return error("Main window not found");
  // The window's print looks its printer up in a wait of the toolkit's own,
  // which nothing ends while the scheduler stays silent: a scheduler that
  // does not answer now is not handed the page at all.
  if (auto answering = ctx.services.printers.scheduler_answers(); !answering) {
    return error(std::string(platform::kPagePrintFailed) + answering.error_text());
  }
  auto printed = ctx.main_window->print_page(*html);
  if (!printed) return printed.error();
  return Json{{"printed", *printed}};
}

}  // namespace vantrel::commands
