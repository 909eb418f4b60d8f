#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parses stored XML text (a state or a preset file). Text that is not valid UTF-8, holds
// characters XML forbids, stops before its last tag is closed, repeats an attribute, names an
// entity other than the predefined and numeric ones or nests deeper than any state does is
// not XML here: the framework's parser can loop forever on the first two, accepts the next
// two, reads an unknown entity's name on to the next ';' anywhere, and recurses without bound
// on the last.
std::unique_ptr<juce::XmlElement> parseStoredXml (const char* text, size_t numBytes);

// The framework's binary frame ("VC2!", length, text) read with parseStoredXml.
std::unique_ptr<juce::XmlElement> parseStateFrame (const void* data, int sizeInBytes);
