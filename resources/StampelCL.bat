@echo off
setlocal EnableExtensions DisableDelayedExpansion
rem The verbose variant: its window always stays open.
rem Runs one SignTool command line in this console window. The parameters are that command
rem line: the quoted path of SignTool.exe first, then "sign" (or "timestamp", which adds a
rem timestamp to a signature made before), the options, and last the quoted files: one, or
rem several that SignTool handles one after another in this one run. The program starts this
rem file through cmd.exe with AutoRun skipped, command extensions on and delayed expansion
rem off, and quotes every value it passes.
rem
rem cmd.exe has already read the parameters once when it started this file: inside double
rem quotes &, |, <, > and ^ stayed literal. Here they are only used whole, to run the
rem command, and one by one between double quotes with delayed expansion off, so nothing in
rem them is read a second time. (No percent sign in these comments: cmd.exe expands them
rem even in a rem line.)
rem
rem The current folder may be anybody's, say the folder of a downloaded project, and cmd.exe
rem looks there for a program before it looks along PATH: every program this file runs
rem besides SignTool is named by its full path in the system folder, and only commands built
rem into cmd.exe are used by name.
rem
rem Timestamp services fail often and briefly: when SignTool fails with exit code 1, the
rem command asks for a timestamp (an unquoted /t or /tr) and SignTool's own output says
rem that the timestamp failed, the same command runs again, at most twice more, after a
rem pause of about 10 seconds. Any other failure ends the run at once: trying a wrong
rem password or PIN again can lock a hardware token. To tell the two apart, SignTool's
rem output goes to a file in a new folder of the user's own TEMP folder and is shown when
rem SignTool has finished; the folder is removed before the result.
rem
rem Not so when the signatures are appended (an unquoted /as): SignTool keeps the signature
rem it made when only the timestamp failed, so running the command again would append a
rem second signature to the file, and in one run to every file signed before the failure.
rem Then nothing is tried again, whether one file or several, and the last line says so.
rem
rem The exit code is SignTool's (0 signed, 1 failed, 2 warnings), except that a failure that
rem SignTool's output puts down to the timestamp ends with 3: the program then knows that
rem another timestamp service may succeed where a wrong password or PIN never would.
rem
rem For tests only:
rem   VELLUMOR_TEST_RETRY_SECONDS  seconds to wait before trying again, instead of 10
rem   VELLUMOR_TEST_NO_PAUSE       when defined, the window never waits for a key

rem A variable set in the environment hides the dynamic one of the same name: without
rem these, a set ERRORLEVEL would stand in for SignTool's exit code.
set "ERRORLEVEL="
set "RANDOM="

set "STAMPEL_TIMESTAMP="
set "STAMPEL_APPENDED="
set "STAMPEL_DONE=signed"
set "STAMPEL_NOT_AGAIN="
set "STAMPEL_FILES=0"
:scan
if "%~1"=="" goto blank
rem The files are the quoted values after the last unquoted word. A switch is never quoted,
rem and a quoted value is never taken for one.
if [%1]==["%~1"] goto quoted
set "STAMPEL_FILES=0"
if /i "%~1"=="/as" set "STAMPEL_APPENDED=1"
if /i "%~1"=="timestamp" set "STAMPEL_DONE=timestamped"
if /i "%~1"=="/t" goto switch
if /i "%~1"=="/tr" goto switch
goto next
:switch
rem Here the parameter holds nothing but the switch and perhaps quotes, so it is safe to
rem use unquoted: the switch counts only when it was not written as a quoted value.
if /i %1==/t set "STAMPEL_TIMESTAMP=1"
if /i %1==/tr set "STAMPEL_TIMESTAMP=1"
goto next
:blank
rem An empty quoted value does not end the list, only the end of the parameters does.
if [%1]==[] goto scanned
:quoted
set /a "STAMPEL_FILES+=1"
:next
shift
goto scan
:scanned

set "STAMPEL_DELAY=10"
if defined VELLUMOR_TEST_RETRY_SECONDS set /a "STAMPEL_DELAY=VELLUMOR_TEST_RETRY_SECONDS"
set "STAMPEL_ATTEMPT=1"

rem A folder that did not exist before, so that no file planted there is read or written.
rem Without one, SignTool still runs, showing its output directly, but is not tried again.
set "STAMPEL_FOLDER="
set "STAMPEL_LOG="
if not defined TEMP goto sign
rem Batch files started together draw the same random numbers (within one second on
rem Windows, always under Wine, where md also reports success for a folder that exists
rem when asked with a double ampersand): the hundredths of the clock tell them apart, and
rem md's error level sends each one on to the next name until it has a folder of its own.
set "STAMPEL_TRIES=0"
:make_folder
set /a "STAMPEL_TRIES+=1"
set "STAMPEL_FOLDER=%TEMP%\Stampel-%RANDOM%-%RANDOM%-%TIME:~-2%"
md "%STAMPEL_FOLDER%" >nul 2>&1
if not errorlevel 1 goto folder_made
if %STAMPEL_TRIES% LSS 100 goto make_folder
set "STAMPEL_FOLDER="
goto sign
:folder_made
set "STAMPEL_LOG=%STAMPEL_FOLDER%\signtool.txt"

:sign
rem shift does not change the whole parameter list: it is still the command line.
if not defined STAMPEL_LOG goto sign_in_view
%* >"%STAMPEL_LOG%" 2>&1
set "STAMPEL_CODE=%ERRORLEVEL%"
type "%STAMPEL_LOG%"
goto signed_once
:sign_in_view
%*
set "STAMPEL_CODE=%ERRORLEVEL%"
:signed_once
rem Set when this attempt failed for the timestamp, as SignTool's output says.
set "STAMPEL_BUSY="
if not "%STAMPEL_CODE%"=="1" goto result
if not defined STAMPEL_TIMESTAMP goto result
if not defined STAMPEL_LOG goto result
rem Only the start of SignTool's own error lines counts, split into words at spaces and
rem colons: the rest of such a line, a file name with the word timestamp in it say, does not.
for /f "usebackq tokens=1-11 delims=: " %%a in ("%STAMPEL_LOG%") do (
    if "%%a %%b %%c %%d %%e %%f %%g %%h %%i"=="SignTool Error An error occurred while attempting to timestamp" set "STAMPEL_BUSY=1"
    if "%%a %%b %%c %%d %%e %%f %%g %%h %%i %%j %%k"=="SignTool Error The specified timestamp server either could not be reached" set "STAMPEL_BUSY=1"
)
if not defined STAMPEL_BUSY goto result
if defined STAMPEL_APPENDED set "STAMPEL_NOT_AGAIN=1"
if defined STAMPEL_NOT_AGAIN goto result
if %STAMPEL_ATTEMPT% GEQ 3 goto result
set /a "STAMPEL_ATTEMPT+=1"
echo:
echo Timestamping failed; the timestamp service may be busy. Attempt %STAMPEL_ATTEMPT% of 3 in %STAMPEL_DELAY% seconds...
rem timeout.exe refuses redirected input; ping waits about a second between its echoes.
set /a "STAMPEL_PINGS=STAMPEL_DELAY+1"
if %STAMPEL_DELAY% GTR 0 "%SystemRoot%\System32\ping.exe" -n %STAMPEL_PINGS% 127.0.0.1 >nul 2>&1
goto sign

:result
if defined STAMPEL_FOLDER rd /s /q "%STAMPEL_FOLDER%" >nul 2>&1
echo:
if "%STAMPEL_CODE%"=="0" goto signed
if "%STAMPEL_CODE%"=="2" goto warnings
if %STAMPEL_FILES% GTR 1 goto failed_files
if defined STAMPEL_NOT_AGAIN goto failed_appended
echo FAILED: SignTool exit code %STAMPEL_CODE%. The file was not %STAMPEL_DONE%.
goto keep_open
:failed_appended
echo FAILED: SignTool exit code %STAMPEL_CODE%. The file may be signed without a timestamp.
echo Timestamping failed and was not tried again: the signature is appended, so signing again would add a second signature to the file.
goto keep_open
:failed_files
echo FAILED: SignTool exit code %STAMPEL_CODE%. Not every file was %STAMPEL_DONE%; SignTool's output above names each one.
if not defined STAMPEL_NOT_AGAIN goto keep_open
echo Timestamping failed and was not tried again: the signatures are appended, so signing again would add a second signature to the files already signed.
goto keep_open
:warnings
rem Not within an if: cmd.exe may take the brackets of the line for a block of its own.
if "%STAMPEL_DONE%"=="timestamped" goto timestamped_warnings
echo Signed with warnings (SignTool exit code 2).
goto keep_open
:timestamped_warnings
echo Timestamped with warnings (SignTool exit code 2).
goto keep_open
:signed
if "%STAMPEL_DONE%"=="timestamped" echo Timestamped.
if "%STAMPEL_DONE%"=="signed" echo Signed.
goto keep_open

rem Keeps the window open so that SignTool's output can be read.
:keep_open
if defined VELLUMOR_TEST_NO_PAUSE goto finish
echo Press any key to close this window.
pause >nul
:finish
if defined STAMPEL_BUSY exit /b 3
exit /b %STAMPEL_CODE%
