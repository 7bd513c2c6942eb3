// zvelk-metadata.h: the speller metadata of a zvelk archive's index.xml,
// its reader and a human-readable dump.
#ifndef VELK_OL_ZVELK_METADATA_H
#define VELK_OL_ZVELK_METADATA_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "velk_ol/velk-ol.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace velk_ol {

typedef std::map<std::string, std::string> LanguageVersions;

struct ZVelkTrellerInfoMetadata {
  std::string locale;
  LanguageVersions title;
  LanguageVersions description;
  std::string version;
  std::string vcsrev;
  std::string date;
  std::string producer;
  std::string email;
  std::string website;
};

struct ZVelkTrellerAcceptorMetadata {
  std::string id;
  std::string descr;
  std::string type;
  std::string trtype;
  LanguageVersions title;
  LanguageVersions description;
};

struct ZVelkTrellerErrModelMetadata {
  std::string id;
  std::string descr;
  LanguageVersions title;
  LanguageVersions description;
  std::vector<std::string> type;
  std::vector<std::string> model;
};

typedef std::map<std::string, ZVelkTrellerAcceptorMetadata>
    ZVelkTrellerAcceptorMap;
typedef std::vector<ZVelkTrellerErrModelMetadata> ZVelkTrellerErrModelVector;

class ZVelkTrellerXmlMetadata {
 public:
  ZVelkTrellerInfoMetadata info;
  ZVelkTrellerAcceptorMap acceptor;
  ZVelkTrellerErrModelVector errmodel;

  VELK_OL_API ZVelkTrellerXmlMetadata();

  // Parse index.xml from `length` bytes of memory (need not be
  // NUL-terminated), or from a file, merging into what is held. Throw
  // ZVelkMetaDataParsingError or ZVelkXmlParsingError; what was read before
  // a failure stays. Unknown elements are reported on stderr and skipped.
  // Elements whose text is not required (version, date, producer, model,
  // automaton titles and descriptions) store "" when they have no text.
  VELK_OL_API void read_xml(const char* data, size_t length);
  VELK_OL_API void read_xml(const std::string& filename);

  VELK_OL_API std::string debug_dump() const;

  VELK_OL_API void parse_xml(const tinyxml2::XMLDocument& doc);
  VELK_OL_API void verify_velkspeller(const tinyxml2::XMLElement& root);
  VELK_OL_API void parse_info(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_locale(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_title(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_description(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_version(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_date(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_producer(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_contact(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_acceptor(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_title(const tinyxml2::XMLElement& element,
                               const std::string& descr);
  VELK_OL_API void parse_description(const tinyxml2::XMLElement& element,
                                     const std::string& descr);
  VELK_OL_API void parse_errmodel(const tinyxml2::XMLElement& element);
  VELK_OL_API void parse_title(const tinyxml2::XMLElement& element,
                               size_t errm_index);
  VELK_OL_API void parse_description(const tinyxml2::XMLElement& element,
                                     size_t errm_index);
  VELK_OL_API void parse_type(const tinyxml2::XMLElement& element,
                              size_t errm_index);
  VELK_OL_API void parse_model(const tinyxml2::XMLElement& element,
                               size_t errm_index);
};

}  // namespace velk_ol

#endif  // VELK_OL_ZVELK_METADATA_H
