@echo off
%*
