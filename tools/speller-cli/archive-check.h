// archive-check.h: what velk-speller says about an archive it cannot use, or
// can use only in part. The library's own messages name no file and no
// system reason ("Archive not OK" for a missing file, a directory and random
// bytes alike), so the file is looked at here to say what was wrong.
#ifndef VELK_SPELLER_CLI_ARCHIVE_CHECK_H
#define VELK_SPELLER_CLI_ARCHIVE_CHECK_H

#include <string>
#include <vector>

namespace velk_ol {
class ZVelkTrellerXmlMetadata;
}

namespace velk_speller {

// Why `path` cannot even be opened ("cannot read: No such file or
// directory", "cannot read: Is a directory", "cannot read: Permission
// denied"), or "" when it can.
std::string UnreadableArchive(const std::string& path);

// The member names of the archive at `path`, in archive order; on failure
// `error` holds the archive library's reason.
std::vector<std::string> ArchiveMembers(const std::string& path,
                                        std::string* error);

// What was wrong, in words, for the library's message `library_message`
// about the archive at `path`: "not a zip archive (Unrecognized archive
// format)", "index.xml is not well-formed XML", "damaged transducer in the
// archive (HeaderParsingException: Header ended unexpectedly)" ...
std::string ExplainLoadFailure(const std::string& path,
                               const std::string& library_message);

// A warning (without the program name) when `metadata` names an error model
// but none of `members` is one, so that the speller can never suggest; ""
// otherwise.
std::string MissingErrorModelWarning(
    const std::string& path, const velk_ol::ZVelkTrellerXmlMetadata& metadata,
    const std::vector<std::string>& members);

// The metadata as velk-speller --info prints it: one "name: value" line per
// field that has a value, then a block per automaton.
std::string DescribeMetadata(const velk_ol::ZVelkTrellerXmlMetadata& metadata);

}  // namespace velk_speller

#endif  // VELK_SPELLER_CLI_ARCHIVE_CHECK_H
