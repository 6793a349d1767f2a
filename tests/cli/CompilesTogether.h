// Compiles of both programs started together from a shell, as `make -j` starts them.
#pragma once

#include "ProgramRun.h"

#include "DeviceSim.h"

#include <memory>
#include <string>
#include <vector>

namespace clitest {

// The projects (m63's *.MFP, FQScript's *.DSC, plain names in folder) compiled at once
// with a settings folder new to them: every image is written beside its project, one
// key set is stored and told once, and every image downloads to a simulated panel of
// its own.
inline void ExpectCompilesStartedTogetherAllDownload(const std::vector<std::string>& projects,
                                                     const std::string& folder) {
    const Folder settings;
    QProcessEnvironment env = NoDisplay();
    env.remove("M63_SIGNING_KEYS");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.Path));
    std::string compiles, downloads;
    std::vector<std::unique_ptr<devicesim::Device>> panels;
    for (const std::string& project : projects) {
        const bool designer = project.ends_with(".MFP");
        const std::string program = designer ? "\"$M63\"" : "\"$FQSCRIPT\"";
        const std::string image =
            project.substr(0, project.size() - 4) + (designer ? ".XJP" : ".PDC");
        // A failure is named on stdout.
        compiles += "{ " + program + " --compile " + project + " >/dev/null || echo " + project +
                    " $?; } &\n";
        panels.push_back(std::make_unique<devicesim::Device>(
            "panel" + std::to_string(panels.size()), settings / "panels"));
        ASSERT_TRUE(panels.back()->Start()) << panels.back()->Error();
        downloads += "{ " + program + " --download " + image + " --device " +
                     panels.back()->Folder() + " 2>&1 >/dev/null | tail -n 1 | grep -q Finish" +
                     " || echo " + image + "; } &\n";
    }
    const ProgramRun compiled = RunShell(compiles + "wait", env, folder);
    EXPECT_EQ(compiled.Exit, 0);
    EXPECT_EQ(compiled.Out, "") << compiled.Err;
    // The one key set, told by the run that stored it.
    const std::vector<std::string> told = Lines(compiled.Err);
    ASSERT_EQ(told.size(), 1u) << compiled.Err;
    EXPECT_NE(told[0].find(settings / "m63/signing-keys: made a new signing key set"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(Names(settings / "m63"), std::vector<std::string>{"signing-keys"});

    const ProgramRun downloaded = RunShell(downloads + "wait", env, folder);
    EXPECT_EQ(downloaded.Out, "") << downloaded.Err;
    for (size_t i = 0; i < projects.size(); ++i) {
        const bool designer = projects[i].ends_with(".MFP");
        EXPECT_EQ(designer ? panels[i]->EndCount() : panels[i]->ScriptEndCount(), 1) << projects[i];
    }
}

} // namespace clitest
