/*
 * Saves, lists, loads, renames and deletes user presets as XML files in one folder, and reads the
 * processor's parameters to see whether a load took hold. The fixture gives each test its own
 * temporary configuration folder, a processor and a store bound to that processor. Names are
 * treated in two ways: a name to be written is first made legal, while a name to be found is taken
 * exactly as given. A refused operation has to leave the parameters, the current preset name and
 * the existing files as they were. The tests that take the folder away build these objects
 * themselves, since the loss has to come at a chosen moment.
 */
#include "engine/PresetStore.h"
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// GoogleTest builds a new fixture for each test, so neither files nor parameter values carry over
// from one test to the next.
class PresetStoreTest : public ::testing::Test
{
protected:
    // Joined by hand: getChildFile takes a name starting with '~' for a path of its own.
    juce::File presetFile (const juce::String& name) const { return juce::File (home.presetFolder().getFullPathName() + "/" + name + ".xml"); }

    // The order matters: members are built from top to bottom, so the temporary folder is in place
    // before the processor and the store look for theirs, and the store gets a processor that
    // already exists. Destruction runs the other way round.
    TemporaryConfigHome home;
    ProcessorHarness h;
    PresetStore store { h.processor };
};

TEST_F (PresetStoreTest, CreatesTheFolderAndListsOnlyPresetFilesIgnoringCase)
{
    // Nothing has been saved yet, so the folder has to be there from construction on.
    EXPECT_TRUE (home.presetFolder().isDirectory());
    EXPECT_EQ (store.getFolder(), home.presetFolder());
    EXPECT_TRUE (store.getUserPresetNames().isEmpty());

    for (const auto* name : { "b", "A", "c" })
        presetFile (name).replaceWithText ("<QUORV/>");

    // A folder with the right extension and a file with the wrong one: the list needs both a
    // regular file and ".xml".
    home.presetFolder().getChildFile ("folder.xml").createDirectory();
    home.presetFolder().getChildFile ("notes.txt").replaceWithText ("x");

    EXPECT_EQ (store.getUserPresetNames(), (juce::StringArray { "A", "b", "c" }));
}

TEST_F (PresetStoreTest, SaveWritesTheTrimmedNameAndMakesItCurrent)
{
    h.set ("sat.drive", 0.4f);
    // Set so that the file shows which name a save writes into it. The state is taken while
    // "Before" is still current, and only then does the new name become current. A load therefore
    // has to take the name from the file name and not from this attribute.
    store.setCurrentPresetName ("Before");
    store.saveUserPreset ("  Warm Bus  ");

    ASSERT_TRUE (presetFile ("Warm Bus").existsAsFile());
    EXPECT_EQ (store.getCurrentPresetName(), "Warm Bus");

    const auto text = presetFile ("Warm Bus").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));

    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QUORV");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Before");   // the name current before saving

    // Nothing usable is left of these names once illegal characters, dots and spaces are gone, so
    // no file may appear, not even one called just ".xml".
    for (const auto* blank : { "", "   ", "///", "..." })
        store.saveUserPreset (blank);

    EXPECT_EQ (store.getUserPresetNames(), (juce::StringArray { "Warm Bus" }));
}

TEST_F (PresetStoreTest, SavingAnExistingNameOverwritesIt)
{
    h.set ("sat.drive", 0.1f);
    store.saveUserPreset ("Same");
    h.set ("sat.drive", 0.9f);
    store.saveUserPreset ("Same");

    // A third value, so neither the first save's 0.1 nor a load that does nothing can pass for the
    // expected 0.9.
    h.set ("sat.drive", 0.5f);
    ASSERT_TRUE (store.loadUserPreset ("Same"));
    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("sat.drive"), 0.9f);
}

TEST_F (PresetStoreTest, LoadRestoresTheSoundButNotTheEditorSize)
{
    h.set ("rev.mix", 0.35f);
    h.processor.moduleRoute = encodeRouteWord ({ 1, 2, 3, 4, 5, 0 });
    h.processor.editorWidth = 2000;
    store.saveUserPreset ("Big");

    h.set ("rev.mix", 0.0f);
    h.processor.moduleRoute = kDefaultRouteWord;
    // Differs from the 2000 held in the preset and from the default width of 1440, so the check
    // below shows that the size was left alone rather than reset.
    h.processor.editorWidth = 1200;
    store.setCurrentPresetName ("Other");

    ASSERT_TRUE (store.loadUserPreset ("Big"));
    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("rev.mix"), 0.35f);
    EXPECT_EQ (h.processor.getModuleOrder(), (ModuleOrder { 1, 2, 3, 4, 5, 0 }));
    EXPECT_EQ (h.processor.editorWidth.load(), 1200);
    EXPECT_EQ (store.getCurrentPresetName(), "Big");
}

TEST_F (PresetStoreTest, FilesThatAreNotStatesAreRefusedWithNothingChanged)
{
    // The documents below that name this parameter give it the value 1, so a load that failed
    // halfway would show as a move away from 0.4.
    h.set ("sat.drive", 0.4f);
    store.setCurrentPresetName ("Current");

    presetFile ("Garbage").replaceWithText ("this is not xml <<<");
    presetFile ("Foreign").replaceWithText ("<OTHER><PARAM id=\"sat.drive\" value=\"1\"/></OTHER>");
    presetFile ("Empty").create();
    // 0x8a and 0x80 are continuation bytes with no lead byte before them, and 0xff occurs nowhere
    // in UTF-8. Apart from these three bytes the document is a valid state, so the encoding alone
    // has to get it refused.
    const char notUtf8[] = "<QUORV presetName=\"\x8a\xff\x80\"><PARAM id=\"sat.drive\" value=\"1\"/></QUORV>";
    // One less than the array's size leaves the string's terminating zero out of the file.
    presetFile ("NotUtf8").replaceWithData (notUtf8, sizeof (notUtf8) - 1);
    juce::MemoryBlock noise (300);
    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());
    presetFile ("Noise").replaceWithData (noise.getData(), noise.getSize());

    // "Missing" is never written: an absent file has to be refused just like an unreadable one.
    juce::StringArray names { "Garbage", "Foreign", "Empty", "NotUtf8", "Noise", "Missing" };
    int nestedIndex = 0;
    for (const auto& [what, document] : statedata::deeplyNestedDocuments())
    {
        const auto name = "Nested" + juce::String (nestedIndex++);
        presetFile (name).replaceWithText (document);
        names.add (name);
    }

    for (const auto& name : names)
        EXPECT_FALSE (store.loadUserPreset (name)) << name;

    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("sat.drive"), 0.4f);
    EXPECT_EQ (store.getCurrentPresetName(), "Current");
}

TEST_F (PresetStoreTest, AFileWithMarkupInValuesAndCommentsLoads)
{
    // The comment holds an end tag and the attribute value holds "/>". A check that looked for
    // these marks without following quotes and comments would take the document to end too early.
    presetFile ("Marked").replaceWithText ("<?xml version=\"1.0\"?>\r\n<!-- saved by hand </QUORV> -->\r\n"
                                           "<QUORV presetName=\"x/>\"><PARAM id=\"sat.drive\" value=\"0.6\"/></QUORV>\r\n");

    EXPECT_TRUE (store.loadUserPreset ("Marked"));
    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("sat.drive"), 0.6f);
}

TEST_F (PresetStoreTest, RenameMovesTheFileAndKeepsTheCurrentNameInStep)
{
    store.saveUserPreset ("One");
    store.saveUserPreset ("Two");   // current is now "Two"

    EXPECT_TRUE (store.renameUserPreset ("Two", " Deux "));
    EXPECT_EQ (store.getCurrentPresetName(), "Deux");
    // "One" is not the current preset, so moving its file must leave the current name at "Deux".
    EXPECT_TRUE (store.renameUserPreset ("One", "Un"));
    EXPECT_EQ (store.getCurrentPresetName(), "Deux");
    EXPECT_EQ (store.getUserPresetNames(), (juce::StringArray { "Deux", "Un" }));

    EXPECT_FALSE (store.renameUserPreset ("Un", "Deux"));       // onto an existing preset
    EXPECT_FALSE (store.renameUserPreset ("Un", "Un"));         // to itself
    EXPECT_FALSE (store.renameUserPreset ("Missing", "X"));
    EXPECT_FALSE (store.renameUserPreset ("Un", "   "));
    // The refused renames moved nothing. Had the first one gone through, the preset already called
    // "Deux" would have been overwritten.
    EXPECT_EQ (store.getUserPresetNames(), (juce::StringArray { "Deux", "Un" }));
}

TEST_F (PresetStoreTest, DeleteRemovesTheFileAndResetsTheCurrentName)
{
    store.saveUserPreset ("Keep");
    store.saveUserPreset ("Drop");

    // The last save made "Drop" current, so deleting "Keep" leaves the name alone, while deleting
    // "Drop" takes it back to "Init".
    EXPECT_TRUE (store.deleteUserPreset ("Keep"));
    EXPECT_EQ (store.getCurrentPresetName(), "Drop");
    EXPECT_TRUE (store.deleteUserPreset ("Drop"));
    EXPECT_EQ (store.getCurrentPresetName(), "Init");
    EXPECT_FALSE (store.deleteUserPreset ("Drop"));
    EXPECT_TRUE (store.getUserPresetNames().isEmpty());
}

TEST_F (PresetStoreTest, NoNameReachesOutsideThePresetFolder)
{
    // Files a hostile name would aim at, beside and above the folder.
    const auto outside = home.folder.getChildFile ("Kelvo Media/Quorv/victim.xml");
    const auto above = home.folder.getChildFile ("victim.xml");
    outside.replaceWithText ("<QUORV><PARAM id=\"sat.drive\" value=\"1\"/></QUORV>");
    above.replaceWithText ("<QUORV><PARAM id=\"sat.drive\" value=\"1\"/></QUORV>");

    // The absolute path has its last four characters, ".xml", cut off, because the store adds the
    // extension itself. Left on, the name would lead to a file that does not exist and the check
    // would prove nothing.
    const juce::String hostile[] = {
        "../victim", "../../victim", "../../../victim", outside.getFullPathName().dropLastCharacters (4),
        "/tmp/x", "sub/dir", ".hidden", "..", ".", "a\\b",
    };

    for (const auto& name : hostile)
    {
        EXPECT_FALSE (store.loadUserPreset (name)) << name;
        EXPECT_FALSE (store.deleteUserPreset (name)) << name;
        EXPECT_FALSE (store.renameUserPreset (name, "Stolen")) << name;
        // A save does not refuse such a name but cleans it, just as "../Moved" becomes "Moved"
        // further down. Load, delete and rename must not clean the name they look for, or a later
        // "../../victim" could find the file that an earlier save left inside the folder.
        store.saveUserPreset (name);
    }

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (above.existsAsFile());
    // Both victim files set this parameter to 1, so 0 shows that neither was loaded.
    EXPECT_EQ (h.processor.getParameterValue ("sat.drive"), 0.0f);

    // Saves land inside the folder under their legal names only.
    for (const auto& file : home.folder.findChildFiles (juce::File::findFiles, true, "*"))
    {
        if (file != outside && file != above)
        {
            EXPECT_EQ (file.getParentDirectory(), home.presetFolder()) << file.getFullPathName();
        }
    }

    store.saveUserPreset ("Real");
    EXPECT_TRUE (store.renameUserPreset ("Real", "../Moved"));  // made legal: "Moved" in the folder
    EXPECT_TRUE (presetFile ("Moved").existsAsFile());
}

TEST (PresetStoreFolderLost, ListsNothingLoadsNothingSavesNothingAndChangesNothing)
{
    enum class Loss { replacedByAFile, replacedByADanglingLink, unreadable };

    // Each kind of loss gets its own home, processor and store, since the damage to the folder
    // would spoil the next round.
    for (const auto loss : { Loss::replacedByAFile, Loss::replacedByADanglingLink, Loss::unreadable })
    {
        const auto what = (int) loss;

        // Root reads every folder whatever its permissions.
        if (loss == Loss::unreadable && ::geteuid() == 0)
            continue;

        TemporaryConfigHome home;
        ProcessorHarness h;
        PresetStore store (h.processor);
        // Saved while the folder is still whole, so the later load fails because of the loss and
        // not because the preset never existed.
        store.saveUserPreset ("Kept");
        store.setCurrentPresetName ("Current");
        h.set ("sat.drive", 0.4f);

        const auto folder = home.presetFolder();
        const auto folderPath = folder.getFullPathName().toStdString();
        // The link's target, which is never created. If a save made the folder through the link,
        // it would turn up here.
        const auto missingTarget = home.folder.getChildFile ("moved away");

        if (loss == Loss::unreadable)
        {
            ::chmod (folderPath.c_str(), 0);
        }
        else
        {
            // The folder has to go first, so that a file or a link can take its path.
            ASSERT_TRUE (folder.deleteRecursively()) << what;

            if (loss == Loss::replacedByAFile)
            {
                ASSERT_TRUE (folder.replaceWithText ("in the way")) << what;
            }
            else
            {
                ASSERT_EQ (::symlink (missingTarget.getFullPathName().toRawUTF8(), folderPath.c_str()), 0) << what;
            }
        }

        // Taken after the loss and before the calls under test. The bytes include the current
        // preset name, so a failed save that still made "New" current would show as a difference.
        const auto before = statedata::save (h.processor);

        EXPECT_TRUE (store.getUserPresetNames().isEmpty()) << what;
        EXPECT_FALSE (store.loadUserPreset ("Kept")) << what;
        store.saveUserPreset ("New");
        EXPECT_EQ (statedata::save (h.processor), before) << what;

        // Permissions come back before the next checks: without search permission on the folder,
        // exists() would report false for "New.xml" even if it had been written. The temporary
        // folder can then be removed as well.
        if (loss == Loss::unreadable)
            ::chmod (folderPath.c_str(), 0755);

        EXPECT_FALSE (folder.getChildFile ("New.xml").exists()) << what;
        EXPECT_FALSE (missingTarget.exists()) << what;

        if (loss == Loss::replacedByAFile)
        {
            // The file in the folder's place keeps its text, so the save neither wrote into it nor
            // replaced it.
            EXPECT_EQ (folder.loadFileAsString(), "in the way");
        }

        // Audio has to go on whatever happened to the folder: an input of 0.1 must still give an
        // audible, finite output.
        const auto out = h.run (std::vector<float> (512, 0.1f));
        EXPECT_GT (signals::rms (out[0]), 0.01) << what;
        EXPECT_TRUE (std::isfinite (signals::rms (out[1]))) << what;
    }
}

TEST (PresetStoreWithoutFolder, HoldsNothingAndWritesNothing)
{
    TemporaryConfigHome home;
    // A regular file where the folder should go: it cannot be created.
    home.folder.getChildFile ("Kelvo Media").replaceWithText ("in the way");

    ProcessorHarness h;
    PresetStore store (h.processor);

    // An empty juce::File stands for having no folder, and from then on each operation gives an
    // empty result or false.
    EXPECT_EQ (store.getFolder(), juce::File());
    store.saveUserPreset ("Anything");
    EXPECT_TRUE (store.getUserPresetNames().isEmpty());
    EXPECT_FALSE (store.loadUserPreset ("Anything"));
    EXPECT_FALSE (store.deleteUserPreset ("Anything"));
    EXPECT_EQ (store.getCurrentPresetName(), "Init");
}

// The last name is 160 characters long, 40 times four. With ".xml" added it still fits the 255
// bytes Linux allows for a file name, so it can be copied in although a save would change it.
TEST_F (PresetStoreTest, FilesCopiedInUnderAnyPlainNameAreListedLoadedRenamedAndDeleted)
{
    // Names a save would change, each legal as a file name on Linux and Windows.
    const juce::String names[] = {
        "Kick #2", "Vox, Lead", "Mix@Home", "semi;colon", "up^down", "~Tilde", "a.b", ".dotted",
        juce::String::repeatedString ("Long", 40),
    };

    // Each index gives its own value, from 0.1 for the first name to 0.9 for the ninth, so a load
    // that opened the wrong file is noticed.
    const auto stateWithDrive = [] (int index)
    {
        return "<QUORV><PARAM id=\"sat.drive\" value=\"" + juce::String (0.1 * (index + 1)) + "\"/></QUORV>";
    };

    juce::StringArray expected;

    for (int i = 0; i < (int) std::size (names); ++i)
    {
        ASSERT_TRUE (presetFile (names[i]).replaceWithText (stateWithDrive (i))) << names[i];
        expected.add (names[i]);
    }

    // Files that name nothing a preset could be, or that are not presets at all.
    for (const auto* other : { "..xml", "...xml", ".xml", "back\\slash.xml" })
        ASSERT_TRUE (home.presetFolder().getChildFile (other).replaceWithText (stateWithDrive (0))) << other;

    // true makes the sort ignore case, to match the order in which the store lists its names.
    expected.sort (true);
    EXPECT_EQ (store.getUserPresetNames(), expected);

    for (int i = 0; i < (int) std::size (names); ++i)
    {
        const auto& name = names[i];
        EXPECT_TRUE (store.loadUserPreset (name)) << name;
        // The value goes from a double through decimal text to a float, so a small tolerance is
        // allowed.
        EXPECT_NEAR (h.processor.getParameterValue ("sat.drive"), 0.1f * (float) (i + 1), 1.0e-6f) << name;
        EXPECT_EQ (store.getCurrentPresetName(), name);

        // A rename moves the file under the new (legal) name; the old one is gone.
        EXPECT_TRUE (store.renameUserPreset (name, "Renamed #" + juce::String (i))) << name;
        // The two names follow different rules: the old one is matched as it stands, '#' and all,
        // while the new one loses its '#' before the file is moved.
        EXPECT_FALSE (presetFile (name).exists()) << name;
        EXPECT_TRUE (presetFile ("Renamed " + juce::String (i)).existsAsFile()) << name;
        EXPECT_EQ (store.getCurrentPresetName(), "Renamed " + juce::String (i));

        // The rename moved the file away, so it is written again to try a delete under the
        // original name.
        ASSERT_TRUE (presetFile (name).replaceWithText (stateWithDrive (i))) << name;
        EXPECT_TRUE (store.deleteUserPreset (name)) << name;
        EXPECT_FALSE (presetFile (name).exists()) << name;
    }

    // These are what is left when ".xml" is cut from the four odd files above: "..xml" gives "."
    // and ".xml" gives an empty name. The files do exist, so the refusal has to come from the name
    // itself.
    for (const auto* refused : { ".", "..", "", "back\\slash" })
    {
        EXPECT_FALSE (store.loadUserPreset (refused)) << refused;
        EXPECT_FALSE (store.renameUserPreset (refused, "Taken")) << refused;
        EXPECT_FALSE (store.deleteUserPreset (refused)) << refused;
    }

    for (const auto* other : { "..xml", "...xml", ".xml", "back\\slash.xml" })
        EXPECT_TRUE (home.presetFolder().getChildFile (other).existsAsFile()) << other;

    // The program's own saves still drop what a file name may not hold everywhere.
    store.saveUserPreset ("Kick #3: <final>?");
    EXPECT_TRUE (presetFile ("Kick 3 final").existsAsFile());
    store.saveUserPreset ("~Saved");
    // A save keeps a leading '~', so the store has to join folder and name without taking the
    // result for a home directory.
    EXPECT_TRUE (presetFile ("~Saved").existsAsFile());
}

TEST_F (PresetStoreTest, APipeNamedLikeAPresetIsNeitherListedNorOpened)
{
    // It carries the ".xml" extension like a real preset, so only its file type sets it apart.
    const auto pipe = presetFile ("Pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    store.saveUserPreset ("Real");

    // Checked first: opening the pipe to read it would wait for a writer for ever.
    ASSERT_EQ (store.getUserPresetNames(), (juce::StringArray { "Real" }));
    EXPECT_FALSE (store.loadUserPreset ("Pipe"));
    EXPECT_FALSE (store.renameUserPreset ("Pipe", "Moved"));
    EXPECT_FALSE (store.deleteUserPreset ("Pipe"));
    // The pipe is still in place, so the refused rename and delete did not touch it.
    EXPECT_TRUE (pipe.exists());
    EXPECT_FALSE (presetFile ("Moved").exists());
}

TEST_F (PresetStoreTest, AFileStartingWithAByteOrderMarkLoads)
{
    const char bom[] = "\xef\xbb\xbf";
    const juce::String state = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QUORV><PARAM id=\"sat.drive\" value=\"0.6\"/></QUORV>\r\n";
    // Exactly three bytes. sizeof would count the array's terminating zero too and put it between
    // the mark and the XML.
    juce::MemoryBlock text (bom, 3);
    text.append (state.toRawUTF8(), state.getNumBytesAsUTF8());
    ASSERT_TRUE (presetFile ("Edited").replaceWithData (text.getData(), text.getSize()));

    EXPECT_TRUE (store.loadUserPreset ("Edited"));
    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("sat.drive"), 0.6f);
    EXPECT_EQ (store.getCurrentPresetName(), "Edited");
}

TEST_F (PresetStoreTest, HugeFilesAreRefusedOrLoadedByTheSameRulesAsSmallOnes)
{
    // 200000 different attributes on one tag. If each new name were moved into place at the front
    // of a sorted table, the work would grow with the square of the count.
    std::string manyNames = "<QUORV";
    for (int i = 200000; i > 0; --i)   // falling names: each new to the start of a sorted table
        manyNames += " a" + std::to_string (i) + "=\"1\"";
    manyNames += "><PARAM id=\"sat.drive\" value=\"1\"/></QUORV>";

    std::string manyParams = "<QUORV>";
    // The repeated values run from 0e-1 to 9e-1, that is 0 to 0.9 in tenths, and the last child
    // holds 0.35. Only a load in which the last child wins can give that number.
    for (int i = 0; i < 50000; ++i)
        manyParams += "<PARAM id=\"sat.drive\" value=\"" + std::to_string (i % 10) + "e-1\"/>";
    manyParams += "<PARAM id=\"sat.drive\" value=\"0.35\"/></QUORV>";

    ASSERT_TRUE (presetFile ("Names").replaceWithData (manyNames.data(), manyNames.size()));
    ASSERT_TRUE (presetFile ("Params").replaceWithData (manyParams.data(), manyParams.size()));
    store.setCurrentPresetName ("Current");

    EXPECT_FALSE (store.loadUserPreset ("Names"));
    // The refused file asks for 1 and the parameter is still at its starting 0, so nothing was
    // applied before the refusal.
    EXPECT_EQ (h.processor.getParameterValue ("sat.drive"), 0.0f);
    EXPECT_EQ (store.getCurrentPresetName(), "Current");

    EXPECT_TRUE (store.loadUserPreset ("Params"));
    EXPECT_FLOAT_EQ (h.processor.getParameterValue ("sat.drive"), 0.35f);
}
