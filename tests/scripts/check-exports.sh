#!/usr/bin/env bash
# Checks the dynamic symbol table of libvelktrell: the host interface is
# there, internals are not.
#   check-exports.sh LIBRARY
set -euo pipefail
symbols="$(nm -DC --defined-only "$1" | sed 's/^[0-9a-f]* [A-Za-z] //; s/@@.*//')"
status=0
must_export=(
  "velk_ol::ZVelkTreller::read_zvelk(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)"
  "velk_ol::ZVelkTreller::suggest_analyses(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)"
  "velk_ol::Speller::correct[abi:cxx11](char*, int, float, float, float)"
  "velk_ol::Speller::Speller(velk_ol::Transducer*, velk_ol::Transducer*)"
  "velk_ol::Transducer::lookup[abi:cxx11](char*)"
  "velk_ol::Transducer::lookup[abi:cxx11](char*, unsigned long, bool*)"
  "velk_ol::Speller::analyse[abi:cxx11](char*, int, unsigned long, bool*)"
  "velk_ol::ZVelkTreller::set_analysis_limit(unsigned long)"
  "velk_ol::Transducer::Transducer(char*, unsigned long)"
  "velk_ol::Transducer::Transducer(char const*, unsigned long, velk_ol::TableStorage)"
  "velk_ol::read_symbol_strings[abi:cxx11](char**, char const*, unsigned short)"
  "velk_ol::stringify(std::vector<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, std::allocator<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > > >*, std::vector<unsigned short, std::allocator<unsigned short> >&)"
  "velk_ol::nByte_utf8(unsigned char)"
  "velk_ol::skip_c_string(char**)"
  "velk_ol::ZVelkException::what()"
  "velk_ol::ZVelkTemporaryWritingError::ZVelkTemporaryWritingError(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)"
  "velk_ol::ZVelkTrellerXmlMetadata::debug_dump[abi:cxx11]() const"
  "typeinfo for velk_ol::TrellException"
  "typeinfo for velk_ol::AlphabetParsingException"
  "typeinfo for velk_ol::ZVelkZipReadingError"
)
must_not_export=(
  "velk_ol::Speller::~Speller()"
  "velk_ol::TrellException::TrellException("
  "velk_ol::HeaderParsingException::HeaderParsingException("
  "velk_ol::LetterTrie::LetterTrie()"
  "velk_ol::WeightQueue::WeightQueue()"
  "velk_ol::TreeNode::TreeNode(std::vector<short"
  "velk_ol::TransducerAlphabet::process_symbol("
  "read_member"
  "velk_ol::ArchiveBytes"
  "velk_ol::format::"
  "velk_ol::Transducer::Transducer(char**, char const*, velk_ol::TableStorage)"
  "velk_ol::search::"
  "validate_automaton_id"
)
for s in "${must_export[@]}"; do
  grep -qxF -- "$s" <<<"$symbols" || { echo "not exported: $s"; status=1; }
done
for s in "${must_not_export[@]}"; do
  if grep -qF -- "$s" <<<"$symbols"; then
    echo "exported but internal: $s"; status=1
  fi
done
# Nothing outside the library's namespace (standard library instances stay
# inside).
foreign="$(grep -vE '^(velk_ol::|typeinfo (name )?for velk_ol::|VELKTRELL_)' <<<"$symbols" || true)"
if [ -n "$foreign" ]; then
  echo "exported outside velk_ol:"; echo "$foreign" | head; status=1
fi
exit $status
