@echo off
rem The verbose variant: its window always stays open.
rem Runs one SignTool command line in this console window. The parameters are that command
rem line: the quoted path of SignTool.exe first, then "sign", the options, and last the
rem quoted file to sign.
rem
rem cmd.exe has already read the parameters once when it started this file: inside double
rem quotes &, |, <, > and ^ stayed literal, but a percent-enclosed name of a defined
rem environment variable was replaced by its value. Here they are only used whole, to run
rem the command, and one by one between double quotes with delayed expansion off, so
rem nothing in them is read a second time. (No percent sign in these comments: cmd.exe
rem expands them even in a rem line.)
rem
rem Timestamp services fail often and briefly: when SignTool fails with exit code 1 (the
rem file is left unchanged) and the command asks for a timestamp (/t or /tr), the same
rem command runs again, at most twice more, after a pause of about 10 seconds.
rem
rem For tests only:
rem   VELLUMOR_TEST_RETRY_SECONDS  seconds to wait before trying again, instead of 10
rem   VELLUMOR_TEST_NO_PAUSE       when defined, the window never waits for a key
setlocal
set "STAMPEL_TIMESTAMP="
:scan
if "%~1"=="" goto scanned
if /i "%~1"=="/t" set "STAMPEL_TIMESTAMP=1"
if /i "%~1"=="/tr" set "STAMPEL_TIMESTAMP=1"
shift
goto scan
:scanned
set "STAMPEL_DELAY=10"
if defined VELLUMOR_TEST_RETRY_SECONDS set /a "STAMPEL_DELAY=VELLUMOR_TEST_RETRY_SECONDS"
set "STAMPEL_ATTEMPT=1"

:sign
rem shift does not change the whole parameter list: it is still the command line.
%*
set "STAMPEL_CODE=%ERRORLEVEL%"
if not "%STAMPEL_CODE%"=="1" goto result
if not defined STAMPEL_TIMESTAMP goto result
if %STAMPEL_ATTEMPT% GEQ 3 goto result
set /a "STAMPEL_ATTEMPT+=1"
echo.
echo SignTool failed; the timestamp service may be busy. Attempt %STAMPEL_ATTEMPT% of 3 in %STAMPEL_DELAY% seconds...
rem timeout.exe refuses redirected input; ping waits about a second between its echoes.
set /a "STAMPEL_PINGS=STAMPEL_DELAY+1"
if %STAMPEL_DELAY% GTR 0 ping -n %STAMPEL_PINGS% 127.0.0.1 >nul 2>&1
goto sign

:result
echo.
if "%STAMPEL_CODE%"=="0" goto signed
if "%STAMPEL_CODE%"=="2" goto warnings
echo FAILED: SignTool exit code %STAMPEL_CODE%. The file was not signed.
goto keep_open
:warnings
echo Signed with warnings (SignTool exit code 2).
goto keep_open
:signed
echo Signed.
goto keep_open

rem Keeps the window open so that SignTool's output can be read.
:keep_open
if defined VELLUMOR_TEST_NO_PAUSE goto finish
echo Press any key to close this window.
pause >nul
:finish
exit /b %STAMPEL_CODE%
