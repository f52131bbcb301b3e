// quoprint, the print manager: the reports that programs leave in the
// report directories are listed for review, shown, printed, converted,
// mailed and removed, and the system form types and each operator's print
// defaults are kept. It runs interactively (the review), or as a one-shot
// batch command selected by its first argument:
//
//   quoprint                          the review
//   quoprint -v report                show the report, then exit
//   quoprint -r report [printer]      the spool-name form, restricted review
//   quoprint -d [-a | days] ...       remove old printed reports (-a: anyone's, level 9)
//   quoprint -p [printer]             print the operator's unprinted reports
//   quoprint -b [printer]             print the operator's batched reports
//   quoprint -b -m user|address ...   mail them
//   quoprint -t [-h] [-q] spool out   the report as text (with -h HTML) in out
//   quoprint -s x [report]            the review (of that report)
//   quoprint -h host:directory        the review of a remote report directory
//   quoprint -?                       the usage
//   quoprint report [printer | -m user|address ...]
//                                     print or mail one report, or review it
//
// Only the first two characters of the first argument select the mode.
// Exit statuses: 0 done (also when there was nothing to do), 255 an error
// that stopped the mode (no printer defined, no report directory, a missing
// report, a step that failed, every print or mail of -p or -b failed), 254
// after the usage.
#pragma once

namespace quo {

int print_manager_main(int argc, char** argv);
// The review and -v need windows; every other mode runs in batch.
bool print_manager_needs_window(int argc, char** argv);

int start_print_manager(int argc, char** argv);
// The exit routine: releases the report, the listing, the printer and the
// screen and ends the program with the code (by unwinding to
// print_manager_main). Also the interrupt handler of the review and the
// fatal-error path's end.
[[noreturn]] void print_exit(int code);
void print_usage();

}  // namespace quo
