// The list-to-report conversion: a list-format enquiry, whose output the
// list writer derives from its clauses (titles, totals, subtotals with their
// breaks, unique fields, page breaks, the report width), turned into a
// report-format enquiry whose output section is a program of the report
// writer's language (field definitions, the report header, header, before,
// detail, after and report footer groups with their print, set, skip, page
// and if statements), which the user then edits or paints.
//
// Before a statement is written the columns are laid out: each field's
// printed width, its title lines (its name when it has none, re-flowed onto
// more lines when wider than the field), and columns spread evenly over the
// report width. The layout is kept in the fields of the select list.
#pragma once

#include <string>
#include <vector>

namespace quo {

struct enq_field;

// The columns: the shown fields that are not suppressed, in select-list order.
std::vector<enq_field*> print_list();

// The layout, and its steps.
void lay_out_columns();
void place_columns(const std::vector<enq_field*>& columns);
void reflow_wide_titles(const std::vector<enq_field*>& columns);
// The words of a field's titles: runs of characters from "!" up other than
// "-"; at most 20 words of at most 39 characters (a longer word is cut, the
// words past the 20th are kept aside for the last line).
std::vector<std::string> split_title_words(const enq_field& field, std::vector<std::string>* beyond = nullptr);
// The words on as few lines as keep the longest line within the field's
// width (or as short as they can be, below 40); written over its titles.
void reflow_title(enq_field& field);
void unquote_titles(enq_field& field);
void centre_titles(enq_field& field);

// The totals the layout keeps.
struct layout_totals {
    int columns = 0;
    int width = 0;
};
layout_totals& layout();

// The converted enquiry: the query section, "format is rpt" and the report
// program. The record must be a list-format select read without errors.
std::string convert_list_to_report();

// The report menu's Lst->Rpt on the record: the old enquiry commented out and
// the converted one written over the file at once, then read again. False
// when the file could not be written ("Can't overwrite"), the file as it was.
bool write_converted_enquiry();

}  // namespace quo
