// FQScript's command line: a project to open, or the windowless compile and download.
#pragma once

#include "CommandLineTool.h"

#include <string>

const vcl::CommandLineProgram& ScriptToolProgram();
// Opens a project named on the command line as 文件 → 打开 does, with its boxes,
// once the main window is up.
void OpenCommandLineProject(const std::string& file);
// --compile: the project read as 文件 → 打开 reads it, the image built and
// written as 编译 does, boxes as stderr lines. The exit status.
int CompileCommandLineProject(int& argc, char** argv, const vcl::CommandLine& line);
