// pellomar-report: the Report window's numbers on the console, from the same log folder and the
// same engine. Reads only; never writes a file.
#include "console.h"
#include "log_store_error.h"
#include "report.h"
#include "report_output.h"
#include "storage.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

using namespace pellomar;

namespace {

// Exit statuses, as HELP promises them to scripts. An unknown log name counts as a bad argument
// too.
constexpr int BAD_ARGUMENTS = 2;
constexpr int UNREADABLE = 1;

const char HELP[] =
    "Usage: pellomar-report [OPTION]...\n"
    "Sums the time of Pellomar's sessions over a period, by log, day, week, month or note.\n"
    "Reads the log folder (Documents/Pellomar/Pellomar_Logs) and writes nothing.\n"
    "\n"
    "  --period P    today, yesterday, this-week, last-week, this-month (the default),\n"
    "                last-month, this-year, last-year or all\n"
    "  --from DATE   first day, YYYY-MM-DD; without --to the days from it on\n"
    "  --to DATE     last day, YYYY-MM-DD; without --from the days up to it\n"
    "  --log NAME    one log only (by default all logs)\n"
    "  --by G[,G2]   group by log (the default), day, week, month or note, and within\n"
    "                each group by a second one, e.g. --by day,log or --by day,note\n"
    "  --format F    table (the default, aligned text), csv, json, or sessions (every\n"
    "                session of the period, one a CSV row)\n"
    "  --local-csv   csv and sessions in the form of the system's locale: where its decimal\n"
    "                separator is a comma, \";\" between fields and \",\" in Hours\n"
    "  --folder PATH read the logs in PATH instead\n"
    "  --help        show this text\n"
    "\n"
    "A session counts on the day of its start; one that runs over midnight is split between\n"
    "the days. Weeks start on the first day of the week of the system's locale. Sessions\n"
    "whose start does not read are in \"all\" only, as \"(undated)\"; for other periods their\n"
    "number is told.\n"
    "\n"
    "Exit status: 0 on success, 1 when the log folder or a log cannot be read (the output\n"
    "then names the logs its TOTAL lacks), 2 on bad arguments.\n";

enum class Format { table, csv, json, sessions };

struct Options {
    ReportRequest request;
    Format format = Format::table;
    CsvForm csv_form = CsvForm::plain;
    bool help = false;
    // Unset means the folder found from the environment; main looks there only in that case.
    std::optional<QString> folder;
};

// Thrown by parse and its helpers and caught in main around parse alone, where it becomes a
// message and status 2. Code that runs after parse must report its errors another way.
struct BadArguments {
    QString reason;
};

// The match is exact, case included. An unknown name comes back as nothing, and apply turns that
// into the error.
std::optional<ReportPeriod> period_named(const QString& name) {
    static const std::pair<const char*, ReportPeriod> PERIODS[] = {
        {"today", ReportPeriod::today},           {"yesterday", ReportPeriod::yesterday},
        {"this-week", ReportPeriod::this_week},   {"last-week", ReportPeriod::last_week},
        {"this-month", ReportPeriod::this_month}, {"last-month", ReportPeriod::last_month},
        {"this-year", ReportPeriod::this_year},   {"last-year", ReportPeriod::last_year},
        {"all", ReportPeriod::all_time}};
    for (const auto& [text, period] : PERIODS)
        if (name == QLatin1String(text))
            return period;
    return std::nullopt;
}

// The accepted words are the report's own headings in lower case, so rewording a heading also
// changes what --by takes, while HELP's list has to be changed by hand.
std::optional<ReportGroup> group_named(const QString& name) {
    for (const ReportGroup group : {ReportGroup::log, ReportGroup::day, ReportGroup::week,
                                    ReportGroup::month, ReportGroup::note})
        if (name == group_heading(group).toLower())
            return group;
    return std::nullopt;
}

// Never returns an invalid date, because parse reads an invalid one as "option not given". The
// pattern refuses "2023-2-05" for its missing digit; "2023-02-29" passes the pattern, but QDate
// finds no such day and it is refused as well.
QDate day_argument(const QString& option, const QString& text) {
    static const QRegularExpression FORM(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = FORM.match(text);
    const QDate day = match.hasMatch() ? QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                               match.captured(3).toInt())
                                       : QDate();
    if (!day.isValid())
        throw BadArguments{option + QStringLiteral(": not a date of the form YYYY-MM-DD: ") + text};
    return day;
}

// Keeps the order given: the first group is the outer one, the second divides it. The result holds
// one or two different groups. The count is checked last, so "day,day,log" is refused for its
// repeated group, not for its length.
std::vector<ReportGroup> groups_named(const QString& value) {
    std::vector<ReportGroup> groups;
    for (const QString& name : value.split(QLatin1Char(','))) {
        const std::optional<ReportGroup> group = group_named(name);
        if (!group)
            throw BadArguments{QStringLiteral("unknown group: ") + name};
        if (std::find(groups.begin(), groups.end(), *group) != groups.end())
            throw BadArguments{QStringLiteral("a group given twice: ") + name};
        groups.push_back(*group);
    }
    if (groups.size() > 2)
        throw BadArguments{QStringLiteral("at most two groups: ") + value};
    return groups;
}

Format format_named(const QString& value) {
    static const std::pair<const char*, Format> FORMATS[] = {{"table", Format::table},
                                                             {"csv", Format::csv},
                                                             {"json", Format::json},
                                                             {"sessions", Format::sessions}};
    const auto found = std::find_if(std::begin(FORMATS), std::end(FORMATS),
                                    [&](const auto& f) { return value == QLatin1String(f.first); });
    if (found == std::end(FORMATS))
        throw BadArguments{QStringLiteral("unknown format: ") + value};
    return found->second;
}

// What the options say before the dates are put together.
struct Given {
    // An unset period and invalid dates mean "not given". The default month is filled in only by
    // parse, which must first tell whether the user chose a period.
    std::optional<ReportPeriod> period;
    QDate from;
    QDate to;
};

// Stores one option's value; a repeated option overwrites the earlier one. The last branch takes
// whatever is left as --folder, which holds only because parse lets through no names but those in
// WITH_VALUE. A name added there needs its own branch here.
void apply(Options& options, Given& given, const QString& option, const QString& value) {
    if (option == QLatin1String("--period")) {
        given.period = period_named(value);
        if (!given.period)
            throw BadArguments{QStringLiteral("unknown period: ") + value};
    } else if (option == QLatin1String("--from")) {
        given.from = day_argument(option, value);
    } else if (option == QLatin1String("--to")) {
        given.to = day_argument(option, value);
    } else if (option == QLatin1String("--log")) {
        options.request.log = value;
    } else if (option == QLatin1String("--by")) {
        options.request.groups = groups_named(value);
    } else if (option == QLatin1String("--format")) {
        options.format = format_named(value);
    } else {
        options.folder = value;
    }
}

// Reads the arguments in one pass, then settles the dates once all are known, so the order of the
// options does not matter. The current day is handed in; the locale is asked of the system here.
Options parse(const QStringList& arguments, QDate today) {
    static const char* const WITH_VALUE[] = {"--period", "--from",   "--to",    "--log",
                                             "--by",     "--format", "--folder"};
    Options options;
    Given given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString option = arguments[i];
        std::optional<QString> value;
        // Splits at the first "=", so a value may hold more of them: "--log=a=b" gives "--log" and
        // "a=b". The value is copied before the option is cut. "=x" is left whole and refused as
        // unknown.
        if (const qsizetype equals = option.indexOf(QLatin1Char('=')); equals > 0) {
            value = option.mid(equals + 1);
            option.truncate(equals);
        }
        if (option == QLatin1String("--help")) {
            // Does not end the pass: a bad argument after --help is still an error.
            options.help = true;
            continue;
        }
        if (option == QLatin1String("--local-csv")) {
            options.csv_form = csv_form_of(QLocale::system());
            continue;
        }
        // Comes before the value is looked for, so that an unknown option at the end is called
        // unknown, not short of a value.
        if (std::none_of(std::begin(WITH_VALUE), std::end(WITH_VALUE),
                         [&](const char* known) { return option == QLatin1String(known); }))
            throw BadArguments{QStringLiteral("unknown option: ") + option};
        // The index moves on only when no "=" gave a value. For "--by day" at index 0 it becomes
        // 1, "day" is the value, and the loop's own step goes past it. The next argument is taken
        // whatever it looks like, so "--log --by" asks for a log named "--by".
        if (!value && ++i >= arguments.size())
            throw BadArguments{option + QStringLiteral(" needs a value")};
        apply(options, given, option, value ? *value : arguments[i]);
    }
    if (given.period && (given.from.isValid() || given.to.isValid()))
        throw BadArguments{QStringLiteral("--period cannot be combined with --from or --to")};
    // Equal dates pass and give a span of one day.
    if (given.from.isValid() && given.to.isValid() && given.from > given.to)
        throw BadArguments{QStringLiteral("--from is after --to")};
    // Must be set before period_dates is called below, which needs it to place this-week and
    // last-week.
    options.request.first_day_of_week = QLocale::system().firstDayOfWeek();
    // With one date given, the other stays invalid, which leaves that end of the span open.
    if (given.from.isValid() || given.to.isValid())
        options.request.span = DateSpan{given.from, given.to};
    else
        options.request.span = period_dates(given.period.value_or(ReportPeriod::this_month), today,
                                            options.request.first_day_of_week);
    return options;
}

// Messages go to the error output, so a redirected report holds none of them.
void say(const QString& text) {
    write_text(Output::error, QStringLiteral("pellomar-report: ") + text + QLatin1Char('\n'));
}

int run(const Options& options) {
    // CSV brings its own line ends and must go out untouched; the table and JSON come with LF and
    // get the system's.
    const auto bytes_out = [](QByteArrayView bytes) { write_bytes(Output::standard, bytes); };
    const auto text_out = [](QByteArrayView text) { write_text_bytes(Output::standard, text); };
    // The sessions are written straight from the request, without a Report, so none of the notes
    // below apply to them.
    if (options.format == Format::sessions) {
        write_session_csv(options.request, bytes_out, options.csv_form);
        return 0;
    }
    const Report report = run_report(options.request);
    switch (options.format) {
    case Format::table:
        write_report_text_table(report, text_out);
        // A table is read by people, so the note follows it on the same output. For CSV and JSON
        // it goes to the error output further down, where it cannot spoil what a program will
        // parse.
        if (report.undated_left_out > 0)
            write_text(Output::standard, undated_note(report.undated_left_out) + QLatin1Char('\n'));
        break;
    case Format::csv:
        write_report_csv(report, bytes_out, options.csv_form);
        break;
    case Format::json:
        write_report_json(report, text_out);
        break;
    // Already handled before the switch; named here so that every Format has its case.
    case Format::sessions:
        break;
    }
    if (options.format != Format::table && report.undated_left_out > 0)
        say(undated_note(report.undated_left_out));
    // The report is already out by now. Each unread log is named, and the status tells a script
    // that the figures are incomplete.
    for (const QString& unreadable : report.unreadable)
        say(QStringLiteral("not read: ") + unreadable);
    return report.unreadable.isEmpty() ? 0 : UNREADABLE;
}

} // namespace

// Parses, settles the folder, checks the log name, then runs. The application object comes first
// because QCoreApplication::arguments() needs it; mid(1) drops the program's name.
int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    Options options;
    try {
        options = parse(QCoreApplication::arguments().mid(1), QDate::currentDate());
    } catch (const BadArguments& bad) {
        say(bad.reason + QStringLiteral(" (see --help)"));
        return BAD_ARGUMENTS;
    }
    // Answered before the folder is looked for, so help works even where there is none to find.
    if (options.help) {
        write_text(Output::standard, QString::fromUtf8(HELP));
        return 0;
    }
    if (options.folder) {
        options.request.log_folder = *options.folder;
    } else if (const auto locations = storage_locations_from_environment()) {
        options.request.log_folder = locations->LOG_FOLDER;
    } else {
        say(QStringLiteral("cannot find the log folder: APPDATA is not set; give --folder PATH"));
        return UNREADABLE;
    }
    try {
        // Checked before anything is printed, so a mistyped name ends with status 2 instead of a
        // report. It stands inside the try so that a LogStoreError from listing the names is
        // reported like one from the run.
        if (!options.request.log.isEmpty() &&
            !report_log_names(options.request.log_folder).contains(options.request.log)) {
            say(QStringLiteral("unknown log: ") + options.request.log);
            return BAD_ARGUMENTS;
        }
        return run(options);
    } catch (const LogStoreError& error) {
        // Both texts go into one arg call, which fills the places in a single pass: a "%2" inside
        // the folder's path stays as it is.
        say(QStringLiteral("cannot read the log folder %1: %2")
                .arg(options.request.log_folder, error.reason()));
        return UNREADABLE;
    }
}
