console.log("branch page");
