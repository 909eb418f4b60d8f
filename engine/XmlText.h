#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The most distinct tag and attribute names stored XML may hold. The framework's parser pools
// every name it reads in one sorted table, and each name new to the table shifts the table:
// many distinct names take it quadratic time. A state names about twenty.
constexpr size_t kMaxStoredXmlNames = 1024;

// Parses stored XML text (a state or a preset file), after a leading UTF-8 byte-order mark.
// Text that is not valid UTF-8, holds characters XML forbids, stops before its last tag is
// closed, repeats an attribute, names an entity other than the predefined and numeric ones,
// nests deeper or names more distinct tags and attributes than any state does is not XML
// here: the framework's parser can loop forever on the first two, accepts the next two, reads
// an unknown entity's name on to the next ';' anywhere, recurses without bound on deep
// nesting and takes quadratic time over many distinct names.
std::unique_ptr<juce::XmlElement> parseStoredXml (const char* text, size_t numBytes);

// The framework's binary frame ("VC2!", length, text) read with parseStoredXml.
std::unique_ptr<juce::XmlElement> parseStateFrame (const void* data, int sizeInBytes);
