// The XML report viewer hand-over, the HTML form of a report (libxslt) and
// the printing of XML reports.
#include "screens/xml_viewer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screens/report_output.h"
#include "screens/xsl_sheets.h"

namespace quo {

namespace {

void quiet(void*, const char*, ...) {}

// The functions of libxml2 and libxslt the viewer calls. The libraries are
// loaded when a report is first turned into HTML, not at start-up: they
// and what they bring (ICU and its data among them) cost a batch run
// milliseconds of loading that most runs never use.
struct xml_functions {
    decltype(&::xmlSetGenericErrorFunc) xmlSetGenericErrorFunc = nullptr;
    decltype(&::xmlReadFile) xmlReadFile = nullptr;
    decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;
    // xmlFree is a variable holding the release function (a macro in the
    // header), so the table holds its address.
    xmlFreeFunc* xml_free = nullptr;
    decltype(&::xsltSetGenericErrorFunc) xsltSetGenericErrorFunc = nullptr;
    decltype(&::xsltParseStylesheetFile) xsltParseStylesheetFile = nullptr;
    decltype(&::xsltFreeStylesheet) xsltFreeStylesheet = nullptr;
    decltype(&::xsltNewSecurityPrefs) xsltNewSecurityPrefs = nullptr;
    decltype(&::xsltSetSecurityPrefs) xsltSetSecurityPrefs = nullptr;
    decltype(&::xsltSecurityForbid) xsltSecurityForbid = nullptr;
    decltype(&::xsltFreeSecurityPrefs) xsltFreeSecurityPrefs = nullptr;
    decltype(&::xsltNewTransformContext) xsltNewTransformContext = nullptr;
    decltype(&::xsltSetCtxtSecurityPrefs) xsltSetCtxtSecurityPrefs = nullptr;
    decltype(&::xsltApplyStylesheetUser) xsltApplyStylesheetUser = nullptr;
    decltype(&::xsltSaveResultToString) xsltSaveResultToString = nullptr;
    decltype(&::xsltFreeTransformContext) xsltFreeTransformContext = nullptr;
    void* xml_handle = nullptr;
    void* xslt_handle = nullptr;
};

template <typename T>
bool resolve(void* library, const char* soname, const char* symbol, T& into, std::string& error)
{
    into = reinterpret_cast<T>(::dlsym(library, symbol));
    if (!into)
        error = std::string("Can't find '") + symbol + "' in '" + soname + "'";
    return into != nullptr;
}

// Opens the two libraries by their sonames and fills the table: "" or a
// message naming the library or function that is missing. Nothing stays
// loaded on failure.
std::string open_xml_functions(const char* xml_soname, const char* xslt_soname, xml_functions& f)
{
    void* xml = ::dlopen(xml_soname, RTLD_NOW | RTLD_LOCAL);
    if (!xml)
        return std::string("Can't load '") + xml_soname + "' (" + ::dlerror() + ")";
    void* xslt = ::dlopen(xslt_soname, RTLD_NOW | RTLD_LOCAL);
    if (!xslt) {
        std::string error = std::string("Can't load '") + xslt_soname + "' (" + ::dlerror() + ")";
        ::dlclose(xml);
        return error;
    }
    std::string e;
#define QUO_XML(lib, name) resolve(lib, lib##_soname, #name, f.name, e)
    const bool all = QUO_XML(xml, xmlSetGenericErrorFunc) && QUO_XML(xml, xmlReadFile) &&
                     QUO_XML(xml, xmlFreeDoc) && resolve(xml, xml_soname, "xmlFree", f.xml_free, e) &&
                     QUO_XML(xslt, xsltSetGenericErrorFunc) && QUO_XML(xslt, xsltParseStylesheetFile) &&
                     QUO_XML(xslt, xsltFreeStylesheet) && QUO_XML(xslt, xsltNewSecurityPrefs) &&
                     QUO_XML(xslt, xsltSetSecurityPrefs) && QUO_XML(xslt, xsltSecurityForbid) &&
                     QUO_XML(xslt, xsltFreeSecurityPrefs) && QUO_XML(xslt, xsltNewTransformContext) &&
                     QUO_XML(xslt, xsltSetCtxtSecurityPrefs) && QUO_XML(xslt, xsltApplyStylesheetUser) &&
                     QUO_XML(xslt, xsltSaveResultToString) && QUO_XML(xslt, xsltFreeTransformContext);
#undef QUO_XML
    if (!all) {
        f = xml_functions{};
        ::dlclose(xslt);
        ::dlclose(xml);
        return e;
    }
    f.xml_handle = xml;
    f.xslt_handle = xslt;
    return e;
}

// The table, loaded once for the process (the first caller loads it, any
// other waits): nullptr with the message when a library or function is
// missing.
const xml_functions* xml_library(std::string& error)
{
    static std::once_flag once;
    static xml_functions functions;
    static std::string failure;
    std::call_once(once, [] { failure = open_xml_functions("libxml2.so.2", "libxslt.so.1", functions); });
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &functions;
}

// The private directory of the viewer's pages: made 0700, and used only
// when it is a directory of this user that nobody else may enter.
std::string viewer_directory()
{
    std::string base = platform::env_or_empty("XDG_RUNTIME_DIR");
    std::string dir = base.empty() ? get_temp_dir() + "/quolan-reports-" + std::to_string(::getuid())
                                   : base + "/quolan-reports";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
        return "";
    return dir;
}

// The system's viewer: the page written afresh, handed to the opener once.
int write_page(const char* report)
{
    std::string html, error;
    std::string page = viewer_page_path(report);
    if (page.empty() || render_report_html(report, html, error) != 0)
        return -1;
    return platform::replace_file(page, html, 0600) == 0 ? 0 : -1;
}

// The page in the program's own window where its front end has one, so
// that a report shows on any installation; else through the desktop's
// opener, named in the message when it cannot be started.
int system_start(const char* report, int)
{
    if (write_page(report) != 0)
        return -1;
    const std::string page = viewer_page_path(report);
    if (front_end* fe = installed_front_end(); fe && fe->show_report_page(page.c_str(), 0) == 0)
        return 0;
    if (platform::open_document(page.c_str(), nullptr) < 0) {
        show_message_fmt("Can't start the report viewer '%s' (errno=%d)", platform::document_opener().c_str(), errno);
        return -1;
    }
    return 0;
}
int refresh_page(const char* report)
{
    if (write_page(report) != 0)
        return -1;
    if (front_end* fe = installed_front_end())
        fe->show_report_page(viewer_page_path(report).c_str(), 1);
    return 0;
}
int system_pages(const char* report, int, int) { return refresh_page(report); }
int system_end(const char* report) { return refresh_page(report); }

xml_viewer g_viewer{system_start, system_pages, system_end};

uint32_t now() { return uint32_t(std::max<std::time_t>(1, platform::current_time())); }

void rewrite_sheet(report_desc& r)
{
    if (r.flags & rflag::full_xml)
        write_full_style_sheet(r);
    else
        write_basic_style_sheet(r);
}

}  // namespace

std::string try_xml_libraries(const char* xml_soname, const char* xslt_soname)
{
    xml_functions f;
    std::string error = open_xml_functions(xml_soname, xslt_soname, f);
    if (error.empty()) {
        ::dlclose(f.xslt_handle);
        ::dlclose(f.xml_handle);
    }
    return error;
}

xml_viewer& report_viewer() { return g_viewer; }
void reset_report_viewer() { g_viewer = xml_viewer{system_start, system_pages, system_end}; }

std::string viewer_page_path(const std::string& report)
{
    std::string dir = viewer_directory();
    if (dir.empty())
        return "";
    size_t slash = report.find_last_of('/');
    std::string name = report.substr(slash == std::string::npos ? 0 : slash + 1);
    return dir + "/" + with_extension(name, ".html");
}

int render_report_html(const std::string& report, std::string& html, std::string& error)
{
    const xml_functions* x = xml_library(error);
    if (!x)
        return -1;
    x->xmlSetGenericErrorFunc(nullptr, quiet);
    x->xsltSetGenericErrorFunc(nullptr, quiet);
    const std::string sheet_name = with_extension(report, ".xsl");
    xsltStylesheetPtr sheet = x->xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheet_name.c_str()));
    if (!sheet) {
        error = "Can't read style sheet '" + sheet_name + "'";
        return -1;
    }
    // A report still being written lacks its end tags: it is read as far
    // as it goes.
    xmlDocPtr doc = x->xmlReadFile(report.c_str(), nullptr, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                              XML_PARSE_NOWARNING);
    if (!doc) {
        x->xsltFreeStylesheet(sheet);
        error = "Can't read report '" + report + "'";
        return -1;
    }
    // The sheet may read the report, nothing more: no files written, no
    // directories made, no network.
    xsltSecurityPrefsPtr prefs = x->xsltNewSecurityPrefs();
    x->xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, x->xsltSecurityForbid);
    x->xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, x->xsltSecurityForbid);
    x->xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, x->xsltSecurityForbid);
    x->xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, x->xsltSecurityForbid);
    xsltTransformContextPtr context = x->xsltNewTransformContext(sheet, doc);
    x->xsltSetCtxtSecurityPrefs(prefs, context);
    xmlDocPtr result = x->xsltApplyStylesheetUser(sheet, doc, nullptr, nullptr, nullptr, context);
    int rc = -1;
    if (result) {
        xmlChar* text = nullptr;
        int length = 0;
        if (x->xsltSaveResultToString(&text, &length, result, sheet) == 0) {
            html.assign(reinterpret_cast<const char*>(text ? text : reinterpret_cast<const xmlChar*>("")),
                        size_t(length));
            rc = 0;
        }
        (*x->xml_free)(text);
        x->xmlFreeDoc(result);
    } else {
        error = "Can't transform report '" + report + "'";
    }
    x->xsltFreeTransformContext(context);
    x->xsltFreeSecurityPrefs(prefs);
    x->xmlFreeDoc(doc);
    x->xsltFreeStylesheet(sheet);
    return rc;
}

int start_report_viewer(report_desc& r)
{
    r.viewer_time = now();
    if (!(r.flags & rflag::custom_sheet) && (r.flags & rflag::sheet_changed))
        rewrite_sheet(r);
    flush_report_buffer(r);
    return g_viewer.start ? g_viewer.start(r.spool_name.c_str(), r.page_count) : -1;
}

int update_report_viewer(report_desc& r, bool force)
{
    if (r.viewer_time) {
        const uint32_t t = now();
        if (!force && t - r.viewer_time <= 9)
            return 0;
        r.viewer_time = t;
        int refresh = force ? 1 : 0;
        if (r.flags & rflag::custom_sheet) {
            refresh = 0;
        } else if (r.flags & rflag::sheet_changed) {
            rewrite_sheet(r);
            refresh = 1;
        }
        flush_report_buffer(r);
        return g_viewer.pages ? g_viewer.pages(r.spool_name.c_str(), r.page_count, refresh) : -1;
    }
    if (r.page_count > 1) {
        int rc = start_report_viewer(r);
        if (rc != 0) {
            r.flags &= ~rflag::viewed;
            return -1;
        }
        return rc;
    }
    return 0;
}

int end_report_viewer(report_desc& r)
{
    int rc = 0;
    if (!r.viewer_time && r.page_count > 0) {
        rc = start_report_viewer(r);
        if (rc != 0)
            return rc;
    }
    if (r.viewer_time) {
        update_report_viewer(r, true);
        rc = g_viewer.end ? g_viewer.end(r.spool_name.c_str()) : -1;
    }
    if (r.flags & rflag::remove_after_view) {
        ::unlink(r.spool_name.c_str());
        ::unlink(with_extension(r.spool_name, ".xsl").c_str());
        r.spool_name.clear();
    }
    return rc;
}

int print_xml_report(const std::string& report, int first, int last, const std::string& queue, int copies,
                     const std::string& options)
{
    std::string html, error;
    if (render_report_html(report, html, error) != 0) {
        show_message_fmt("%s", error.c_str());
        return -1;
    }
    char temp[max_path + 1];
    if (create_temp_file(nullptr, temp, sizeof temp, ".html", 1) != 0) {
        show_message_fmt("Can't get temp. spool name (errno=%d)", errno);
        return -1;
    }
    if (platform::replace_file(temp, html, 0600) != 0) {
        show_message_fmt("Can't create '%s' (errno=%d)", temp, errno);
        ::unlink(temp);
        return -1;
    }
    std::string program = platform::env_or_empty("QUOLP");
    if (program.empty())
        program = "lp";
    std::vector<std::string> args{program, "-d", queue, "-n", std::to_string(std::max(1, copies))};
    if (first > 0 || last > 0)
        args.insert(args.end(), {"-P", std::to_string(std::max(1, first)) + "-" + (last > 0 ? std::to_string(last) : "")});
    if (!options.empty())
        args.insert(args.end(), {"-o", options});
    args.push_back(temp);
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int status = run_and_wait(program.c_str(), argv.data(), nullptr);
    ::unlink(temp);
    if (status != 0) {
        show_message_fmt("Error printing file (status %d) - %s", status < 0 ? status : status >> 8, report.c_str());
        return -1;
    }
    return 0;
}

}  // namespace quo
