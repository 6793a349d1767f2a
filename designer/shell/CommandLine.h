// m63's command line: a project to open, or the windowless compile and download.
#pragma once

#include "CommandLineTool.h"

#include <string>

const vcl::CommandLineProgram& DesignerProgram();
// Opens a project named on the command line as 打开工程 does, with its boxes,
// once the main window is up.
void OpenCommandLineProject(const std::string& file);
// --compile: the project read as 打开工程 reads it, the image built and written
// as 编译工程 does, boxes as stderr lines. The exit status.
int CompileCommandLineProject(int& argc, char** argv, const vcl::CommandLine& line);
